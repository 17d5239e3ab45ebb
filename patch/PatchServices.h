#pragma once
// What the patch command needs from the platform besides the window.

#include "text/LineList.h"
#include <string>

class PatchServices {
  public:
    virtual ~PatchServices() = default;
    virtual void LoadLines(LineList& list, const std::string& path) = 0;
    virtual void SaveLines(const LineList& list, const std::string& path) = 0;
    // Raises the error that the compiler run would raise on making its capture file, so that it
    // comes before the save: a source saved but never compiled would disagree with its unit.
    // Nothing is changed on disk.
    virtual void CheckCaptureFile() {}
    // Runs the program hidden in the folder and appends its standard output, less leading blank
    // lines; true when it ended with exit code 0.
    virtual bool RunCaptured(const std::string& workingFolder, const std::string& programPath,
                             const std::string& parameters, LineList& output) = 0;
};
