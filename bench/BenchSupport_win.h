#pragma once
// What the Win32 figure programs share: a clock, medians, the process's memory, a throwaway folder,
// and one way of printing a figure that bench/run collects.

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

// A new folder under the user's temp folder (ends in a backslash); removed by RemoveTree.
std::string MakeTempFolder(const std::string& tag);
void RemoveTree(const std::string& folder);

// A Linux path of the build as Wine sees it (drive Z:); other paths unchanged.
std::string WindowsPath(const std::string& path);
// The folder of the running program, with its trailing backslash.
std::string ProgramFolder();

std::string ReadWholeFile(const std::string& path);
// flush: the bytes are on the disk when it returns, as after the program's save.
bool WriteWholeFile(const std::string& path, const std::string& bytes, bool flush = false);

// One line "figure <name> <value>" on standard output; bench/run reads these.
void PrintFigure(const std::string& name, double value);
// The median and the spread of a series of times, as <name>_median, <name>_min, <name>_max.
void PrintTimes(const std::string& name, const std::vector<double>& times);

// A throwaway installation: the sample unit, a placeholder unit file and the stand-in compiler
// (standin_dcc32.exe beside the running program), under a new temp folder.
struct BenchInstallation {
    std::string base; // removed with RemoveTree
    std::string root; // ends in a backslash
    std::string work; // a current folder for the program
    std::string SourceFile() const { return root + "source\\Win32\\vcl\\WinHelpViewer.pas"; }
    std::string UnitFolder() const { return root + "lib\\"; }
    std::string CompilerFile() const { return root + "bin\\dcc32.exe"; }
};
// Empty root on failure, with the reason on standard error.
BenchInstallation MakeBenchInstallation(const std::string& sampleUnit);
// RootDir under HKLM, in the 32-bit view where the IDE writes it.
bool PointRegistryAt(const std::string& root);
