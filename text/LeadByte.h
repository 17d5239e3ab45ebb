#pragma once
// Double-byte code pages: a lead byte makes the next byte part of the same character.

using LeadByteRule = bool (*)(unsigned char byte);

// The rule of the system's ANSI code page (IsDBCSLeadByte on Windows; none elsewhere).
bool SystemLeadByte(unsigned char byte);
// No double-byte characters at all.
bool NoLeadByte(unsigned char byte);
