#pragma once
// Matching, trimming and cutting of 8-bit texts. Positions count from 1.

#include "text/LeadByte.h"
#include <string>

// Only the 26 ASCII capitals are folded.
std::string LowerAscii(const std::string& text);
// Removes bytes 0..32 at both ends.
std::string TrimText(const std::string& text);
// Smallest position of pattern in text, byte for byte; 0 when absent or either is empty.
int FindText(const std::string& pattern, const std::string& text);
// At most count bytes from position start (a start below 1 counts as 1).
std::string SubText(const std::string& text, int start, int count);
// Every non-overlapping occurrence, scanning from the left; an occurrence starting on the second
// byte of a double-byte character is passed over.
std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement, LeadByteRule isLeadByte = SystemLeadByte);
