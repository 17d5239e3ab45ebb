#include "text/LeadByte.h"

// Outside Windows there is no system ANSI code page to ask; texts are taken as single-byte.
bool SystemLeadByte(unsigned char) {
    return false;
}
