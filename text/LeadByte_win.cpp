#include "text/LeadByte.h"

#include <windows.h>

bool SystemLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != 0;
}
