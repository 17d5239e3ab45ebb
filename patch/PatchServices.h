#pragma once
// What the patch command needs from the platform besides the window.

#include "text/LineList.h"
#include <string>

// How a compiler run went: whether it started at all, and the code it ended with.
struct CompilerRun {
    bool started = false;
    unsigned long exitCode = 0;
    bool Succeeded() const { return started && exitCode == 0; }
};

class PatchServices {
  public:
    virtual ~PatchServices() = default;
    virtual void LoadLines(LineList& list, const std::string& path) = 0;
    virtual void SaveLines(const LineList& list, const std::string& path) = 0;
    // The file's bytes as they are, with LoadLines' errors; and its content replaced by these
    // bytes in one step, with SaveLines' errors (for putting a source back exactly as it was).
    virtual std::string ReadFileBytes(const std::string& path) = 0;
    virtual void ReplaceFileBytes(const std::string& path, const std::string& bytes) = 0;
    // Raises the error that the compiler run would raise on making its capture file, so that it
    // comes before the save: a source saved but never compiled would disagree with its unit.
    // Nothing is changed on disk.
    virtual void CheckCaptureFile() {}
    // Runs the program hidden in the folder and appends its standard output, less leading blank
    // lines. A program that cannot be started is shown as the platform shows it and appends
    // nothing.
    virtual CompilerRun RunCaptured(const std::string& workingFolder,
                                    const std::string& programPath, const std::string& parameters,
                                    LineList& output) = 0;
};
