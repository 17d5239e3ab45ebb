#pragma once
// Runs one console program hidden, with its standard output captured through "Test.tmp" in the
// current folder, and collects that output as lines (Win32).

#include "app/UserInterface.h"
#include "text/LineList.h"
#include <string>

// True when the child started and ended with exit code 0. A failed start is shown in a box
// captioned "RunCaptured Error" and leaves the output untouched.
bool RunCaptured(const std::string& workingFolder, const std::string& programPath,
                 const std::string& parameters, LineList& output, UserInterface& ui);
