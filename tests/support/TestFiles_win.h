#pragma once
// What the Windows tests share: a folder of its own under the user's temp folder for one test,
// removed with everything in it afterwards (read-only marks included), byte-exact file helpers, and
// guards that put process state back.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = bytes.empty() ||
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// The file's bytes, or "<unreadable: code>" so that a comparison shows why.
inline std::string ReadBytes(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<unreadable: " + std::to_string(GetLastError()) + ">";
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

inline bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A program built beside the test program (all executables go to one folder).
inline std::string ProgramBesideTests(const std::string& name) {
    char path[MAX_PATH];
    std::string own(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    return own.substr(0, own.find_last_of('\\') + 1) + name;
}

// Names in a folder (given with its trailing backslash), sorted, without "." and "..".
inline std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

inline void RemoveTree(const std::string& folder) {
    for (const std::string& name : EntriesOf(folder)) {
        std::string path = folder + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(path + "\\");
        else
            DeleteFileA(path.c_str());
    }
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
}

class TempFolder {
  public:
    TempFolder() {
        static int made = 0;
        char base[MAX_PATH + 1];
        DWORD length = GetTempPathA(sizeof base, base);
        path_ = std::string(base, length) + "qm-test-" + std::to_string(GetCurrentProcessId()) +
                "-" + std::to_string(++made) + "\\";
        RemoveTree(path_);
        created_ = CreateDirectoryA(path_.c_str(), nullptr) != 0;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { RemoveTree(path_); }

    bool Created() const { return created_; }
    // The folder with its trailing backslash.
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }
    std::vector<std::string> Entries() const { return EntriesOf(path_); }

  private:
    std::string path_;
    bool created_ = false;
};

// Puts the current folder back when a test that changed it ends.
class CurrentFolderGuard {
  public:
    CurrentFolderGuard() {
        char buffer[MAX_PATH + 1];
        saved_.assign(buffer, GetCurrentDirectoryA(sizeof buffer, buffer));
    }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;
    ~CurrentFolderGuard() { SetCurrentDirectoryA(saved_.c_str()); }

  private:
    std::string saved_;
};

// Sets an environment variable, which child programs inherit, for the length of a scope.
class EnvironmentGuard {
  public:
    EnvironmentGuard(const char* name, const std::string& value) : name_(name) {
        char buffer[4096];
        DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
        had_ = length > 0 && length < sizeof buffer;
        if (had_)
            saved_.assign(buffer, length);
        SetEnvironmentVariableA(name, value.c_str());
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard() { SetEnvironmentVariableA(name_, had_ ? saved_.c_str() : nullptr); }

  private:
    const char* name_;
    bool had_ = false;
    std::string saved_;
};
