#include "text/LeadByte.h"

bool NoLeadByte(unsigned char) {
    return false;
}
