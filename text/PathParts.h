#pragma once
// Cutting a path at its last backslash or colon (the forward slash is no delimiter).

#include "text/LeadByte.h"
#include <string>

// Up to and including the last delimiter; empty when there is none.
std::string FolderPart(const std::string& path, LeadByteRule isLeadByte = SystemLeadByte);
// What follows the last delimiter; the whole path when there is none.
std::string FileNamePart(const std::string& path, LeadByteRule isLeadByte = SystemLeadByte);
