#pragma once
// Texts as the wide-character calls take them, each piece converted from its own code page.

#include "text/Errors.h"
#include <string>
#include <vector>

// The program's own fixed texts are Windows-1252, whatever the system's code page.
std::wstring WideFromFixed(const std::string& bytes);
// Paths, registry values and the system's texts are in the system's ANSI code page.
std::wstring WideFromAnsi(const std::string& bytes);
std::wstring WideText(const std::vector<MessagePart>& parts);
