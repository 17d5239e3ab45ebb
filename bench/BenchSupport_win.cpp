/*
 * Clock, memory and printing helpers for the benchmark programs: callers gather differences of
 * NowMs in a vector, and PrintTimes reduces that to figures through Median and PrintFigure.
 */
#include "bench/BenchSupport_win.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>

double NowMs() {
    // The frequency is fixed while the system runs, so one query serves. At 10,000,000 ticks per
    // second this is 10,000, and 25,000 ticks make 2.5 ms.
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMs;
}

// Sorts its own copy, leaving the caller's order alone. 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ProcessMemory CurrentProcessMemory() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    ProcessMemory memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        memory.workingSet = counters.WorkingSetSize;
        memory.peakWorkingSet = counters.PeakWorkingSetSize;
        memory.peakPagefile = counters.PeakPagefileUsage;
    }
    return memory;
}

void PrintFigure(const std::string& name, double value) {
    std::printf("figure %s %.6g\n", name.c_str(), value);
    std::fflush(stdout);
}

void PrintTimes(const std::string& name, const std::vector<double>& times) {
    PrintFigure(name + "_median", Median(times));
    // With no times the median prints as 0, and min_element would return end(), which must not be
    // dereferenced.
    if (!times.empty()) {
        PrintFigure(name + "_min", *std::min_element(times.begin(), times.end()));
        PrintFigure(name + "_max", *std::max_element(times.begin(), times.end()));
    }
}
