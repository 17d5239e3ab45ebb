#pragma once
#include "cli/ConsoleServices.h"
#include <memory>

// The registry, files and runner of Windows for the console program; a failed compiler start is
// written to console's standard error.
std::unique_ptr<ConsoleServices> MakeWin32ConsoleServices(ConsoleOutput& console);

