#pragma once
#include "cli/ConsoleServices.h"
#include <memory>

// The process's standard output and standard error handles.
std::unique_ptr<ConsoleOutput> MakeStandardStreams();
