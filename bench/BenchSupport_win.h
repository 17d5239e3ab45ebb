#pragma once
// What the Win32 figure programs share beyond the harness: a clock, medians, the process's memory,
// and one way of printing a figure that bench/run collects.

#include "tools/harness/Files_win.h"
#include "tools/harness/SampleInstallation_win.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// Milliseconds from an arbitrary start, by the performance counter.
double NowMs();
double Median(std::vector<double> values);

struct ProcessMemory {
    std::size_t workingSet = 0;
    std::size_t peakWorkingSet = 0;
    std::size_t peakPagefile = 0; // the peak of committed private memory
};
ProcessMemory CurrentProcessMemory();

// One line "figure <name> <value>" on standard output; bench/run reads these.
void PrintFigure(const std::string& name, double value);
// The median and the spread of a series of times, as <name>_median, <name>_min, <name>_max.
void PrintTimes(const std::string& name, const std::vector<double>& times);
