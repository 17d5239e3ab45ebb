#pragma once
// A throwaway IDE installation of ours: the sample unit tools/sample/WinHelpViewer.pas, a
// placeholder unit file and the stand-in compiler (standin_dcc32.exe, built beside the running
// program), found by the program through RootDir in the 32-bit view of HKLM.

#include "tools/harness/Files_win.h"

#include <string>
#include <windows.h>

// Our sample WinHelpViewer.pas, as checked in.
std::string SampleUnitBytes();
// The three files under root (ends in a backslash; made with its parents, files replaced).
// "" when done, else what failed.
std::string LayOutSampleInstallation(const std::string& root);
// RootDir as REG_SZ, as the 32-bit IDE writes it. "" when done, else what failed.
std::string PointRootDirAt(const std::string& root);
// RootDir of any type and bytes, for the error cases.
std::string WriteRootDir(DWORD type, const void* data, DWORD size);
// The key and its parents, when nothing else is in them.
void RemoveInstallKey();

// One installation in a fresh temporary folder of its own, removed afterwards with the key.
// A failure to lay it out goes to ReportFailure.
class SampleInstallation {
  public:
    // rootName may hold blanks ("Program Files\BDS 3.0"). The temporary folder is made under
    // parent when one is given (with its trailing backslash): another file system.
    explicit SampleInstallation(const std::string& rootName = "BDS",
                                const std::string& parent = "");
    ~SampleInstallation();
    SampleInstallation(const SampleInstallation&) = delete;
    SampleInstallation& operator=(const SampleInstallation&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Root() const { return root_; } // ends in a backslash
    // The source's folder, where the save's temporary file and nothing else may appear.
    std::string VclFolder() const { return root_ + "source\\Win32\\vcl\\"; }
    std::string SourceFile() const { return VclFolder() + "WinHelpViewer.pas"; }
    // Beside the source: the record of a rebuild that a run cut off between its save and its
    // compiler's end leaves owed, and the lock that a run holds while it reads and changes.
    std::string OwedRecord() const { return VclFolder() + "Quillmend.owed"; }
    std::string LockFile() const { return VclFolder() + "Quillmend.lock"; }
    std::string UnitFile() const { return root_ + "lib\\WinHelpViewer.dcu"; }
    std::string UnitFolder() const { return root_ + "lib\\"; }
    std::string CompilerFile() const { return root_ + "bin\\dcc32.exe"; }
    std::string CompilerLog() const { return root_ + "lib\\standin_log.txt"; }
    // The program's current folder, where its capture file lives.
    const std::string& WorkFolder() const { return work_; }

    void PointRegistryHere() const;
    static void SetRootDir(DWORD type, const void* data, DWORD size);
    // Settings of the stand-in compiler ("mode=silent", "exit=1" ...).
    void SetCompilerSettings(const std::string& settings) const;

    // quillmend.exe, beside the running program.
    std::string Program() const;

  private:
    TempFolder base_;
    std::string root_, work_;
    bool ok_ = false;
};

// The current user's VirtualStore: the local application data folder as the shell names it, and
// "VirtualStore" in it.
std::string UserVirtualStore();

// The sample installation under "C:\Program Files (x86)\<folderName>\BDS\", a folder whose files a
// program without a manifest (the IDE among them) finds in the user's VirtualStore once one of them
// has written there. Removed afterwards with whatever the store holds under that folder, and with
// the key. A failure to lay it out goes to ReportFailure.
class ProgramFilesInstallation {
  public:
    explicit ProgramFilesInstallation(const std::string& folderName);
    ~ProgramFilesInstallation();
    ProgramFilesInstallation(const ProgramFilesInstallation&) = delete;
    ProgramFilesInstallation& operator=(const ProgramFilesInstallation&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Root() const { return root_; } // ends in a backslash

  private:
    std::string folder_, storeFolder_, root_;
    bool ok_ = false;
};

// How many runs the stand-in compiler has logged in this installation: it logs each before it reads
// the source or waits for a test's word.
int CompilerRuns(const SampleInstallation& install);
