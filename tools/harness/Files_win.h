#pragma once
// Files and folders as the tests, the figure programs and the driver use them: byte-exact reads and
// writes, a throwaway folder that goes with everything in it (read-only marks included), the build's
// Linux paths as Wine sees them, and guards that put process state back.

#include <windows.h>

#include <string>
#include <vector>

// Where a helper's failure goes when it has no result to carry it: standard error, unless the
// program sets its own (the tests make each one a failure of the running test).
using FailureReporter = void (*)(const std::string& what);
void SetFailureReporter(FailureReporter reporter);
void ReportFailure(const std::string& what);

// A Linux path of the build as Wine reaches it, through drive Z:; any other path unchanged.
std::string WindowsPath(const std::string& path);
// A folder that the Wine session made for the tests and names in an environment variable (its
// Linux path), as Wine reaches it, with its trailing backslash; "" when the variable is unset.
// QUILLMEND_READONLY_FOLDER is one that the programs may read but not write (mode 0555).
std::string SessionFolder(const char* variable);

// Written in pieces of 1 MB, as the program's own save writes them; with flush, the bytes are on the
// disk when it returns, as after that save (the figures compare the save with this).
bool WriteBytes(const std::string& path, const std::string& bytes, bool flush = false);
// The file's bytes, or "<unreadable: code>" so that a comparison shows why.
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

// A program built beside the running one (all executables go to one folder); "" gives the folder
// itself, with its trailing backslash.
std::string ProgramBeside(const std::string& name);

// Names in a folder (given with its trailing backslash), sorted, without "." and "..".
std::vector<std::string> EntriesOf(const std::string& folder);
// The folder (with its trailing backslash) and everything in it, read-only or not.
void RemoveTree(const std::string& folder);
// The folder and its missing parents; true when it is there afterwards.
bool MakeFolders(const std::string& folder);

// A new folder of its own under the user's temp folder (or under parent, given with its trailing
// backslash), qm-<tag>-<process>-<n>, removed with everything in it at the end of its scope.
class TempFolder {
  public:
    explicit TempFolder(const std::string& tag = "test", const std::string& parent = "");
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    bool Created() const { return created_; }
    // The folder with its trailing backslash.
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }
    std::vector<std::string> Entries() const { return EntriesOf(path_); }

  private:
    std::string path_;
    bool created_ = false;
};

// Puts the current folder back when the scope that changed it ends.
class CurrentFolderGuard {
  public:
    CurrentFolderGuard();
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;
    ~CurrentFolderGuard();

  private:
    std::string saved_;
};

// Sets an environment variable, which child programs inherit, for the length of a scope.
class EnvironmentGuard {
  public:
    EnvironmentGuard(const char* name, const std::string& value);
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard();

  private:
    const char* name_;
    bool had_ = false;
    std::string saved_;
};
