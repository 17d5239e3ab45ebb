#pragma once
// The portable rules of the captured process runner.

#include "text/LineList.h"
#include <string>

inline constexpr const char* CaptureFileName = "Test.tmp";
inline constexpr const char* RunCapturedErrorCaption = "RunCaptured Error";

// A double quote, the program path, a double quote, a blank, the parameters as given.
std::string CapturedCommandLine(const std::string& programPath, const std::string& parameters);

// Drops lines from the top of the list while they are blank after trimming.
void DropLeadingBlankLines(LineList& lines);
