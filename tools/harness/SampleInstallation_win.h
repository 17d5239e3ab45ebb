#pragma once
// A throwaway IDE installation of ours for one test: the sample unit, a placeholder unit file and
// the stand-in compiler, with RootDir of the prefix's registry pointing at it.

#include "support/TestFiles_win.h"

#include <string>
#include <windows.h>

class SampleInstallation {
  public:
    // rootName may hold blanks ("Program Files\BDS 3.0"); it lies in a fresh temporary folder.
    explicit SampleInstallation(const std::string& rootName = "BDS");
    ~SampleInstallation();

    const std::string& Root() const { return root_; } // ends in a backslash
    std::string SourceFile() const { return root_ + "source\\Win32\\vcl\\WinHelpViewer.pas"; }
    std::string UnitFile() const { return root_ + "lib\\WinHelpViewer.dcu"; }
    std::string CompilerFile() const { return root_ + "bin\\dcc32.exe"; }
    std::string CompilerLog() const { return root_ + "lib\\standin_log.txt"; }
    // The program's current folder, where its capture file lives.
    const std::string& WorkFolder() const { return work_; }

    // RootDir as REG_SZ in the 32-bit view of HKLM, as the 32-bit IDE writes it.
    void PointRegistryHere() const;
    // Any value and type, for the error cases.
    static void SetRootDir(DWORD type, const void* data, DWORD size);
    static void DeleteInstallKey();
    // Settings of the stand-in compiler ("mode=silent", "exit=1" ...).
    void SetCompilerSettings(const std::string& settings) const;

    std::string Program() const;

  private:
    std::string base_, root_, work_;
};

// Our sample WinHelpViewer.pas, as checked in.
std::string SampleUnitBytes();
