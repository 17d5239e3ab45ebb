/*
 * Wraps the Win32 file, folder and environment calls in helpers that report through their results,
 * and in scope objects that undo their work when destroyed. Failures without a result to carry
 * them go through one process-wide reporter. TempFolder rests on RemoveTree both to clear its
 * place beforehand and to clean up afterwards, and RemoveTree walks a folder through EntriesOf.
 * Folder arguments are joined to names as they are, which is why they need their trailing
 * backslash.
 */
#include "tools/harness/Files_win.h"

#include <algorithm>
#include <cstdio>

namespace {

void ToStandardError(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
}

FailureReporter reporter = ToStandardError;

} // namespace

void SetFailureReporter(FailureReporter newReporter) {
    // A null pointer brings back standard error, so reporter can be called without a check.
    reporter = newReporter ? newReporter : ToStandardError;
}

void ReportFailure(const std::string& what) {
    reporter(what);
}

std::string WindowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return path;
    // "/home/build/a.pas" becomes "Z:\home\build\a.pas".
    std::string result = "Z:" + path;
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::string SessionFolder(const char* variable) {
    char buffer[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(variable, buffer, sizeof buffer);
    // When the value does not fit, the call returns the size it needs instead of the length
    // copied, so a result as large as the buffer means there is nothing usable in it. Refusing 0
    // also keeps folder non-empty for back() below.
    if (length == 0 || length >= sizeof buffer)
        return {};
    std::string folder = WindowsPath(std::string(buffer, length));
    if (folder.back() != '\\')
        folder += '\\';
    return folder;
}

bool WriteBytes(const std::string& path, const std::string& bytes, bool flush) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        // A short write counts as a failure and ends the loop, so the file is never reported as
        // written with bytes missing.
        ok = WriteFile(file, bytes.data() + done, piece, &written, nullptr) && written == piece;
        done += written;
    }
    ok = ok && (!flush || FlushFileBuffers(file));
    // CloseHandle stands first so that the handle is closed even when ok is already false.
    return CloseHandle(file) && ok;
}

std::string ReadBytes(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<unreadable: " + std::to_string(GetLastError()) + ">";
    // Straight into one buffer of the file's size: the figures use this as the floor of a read.
    LARGE_INTEGER size = {};
    GetFileSizeEx(file, &size);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t filled = 0;
    DWORD read = 0;
    while (filled < bytes.size() &&
           ReadFile(file, bytes.data() + filled,
                    static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1 << 24)),
                    &read, nullptr) &&
           read > 0)
        filled += read;
    // If the file shrank after its size was taken, the loop ended early; this cuts off the zero
    // bytes that no read replaced.
    bytes.resize(filled);
    // Whatever came after the size was taken.
    char more[65536];
    while (ReadFile(file, more, sizeof more, &read, nullptr) && read > 0)
        bytes.append(more, read);
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ProgramBeside(const std::string& name) {
    char path[MAX_PATH];
    // The call fills path while the arguments are evaluated, before the string copies from it.
    std::string own(path, GetModuleFileNameA(nullptr, path, MAX_PATH));
    return own.substr(0, own.find_last_of('\\') + 1) + name;
}

std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    // A folder that cannot be searched gives the same empty list as one with nothing in it.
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

void RemoveTree(const std::string& folder) {
    // An empty name would search for "*", which is the current folder, and delete what is there.
    if (folder.empty())
        return;
    // EntriesOf has closed its search and returned the whole list before the first deletion, so
    // deleting does not disturb the listing.
    for (const std::string& name : EntriesOf(folder)) {
        const std::string path = folder + name;
        // DeleteFileA refuses a read-only file, so the mark is taken off first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTree(path + "\\");
        else
            DeleteFileA(path.c_str());
    }
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(folder.c_str());
}

bool MakeFolders(const std::string& folder) {
    // From the first separator after the drive or share on; the parts that exist stay as they are.
    // In a double-byte code page a byte 0x5C can end a character (in 932 the katakana so), which
    // is no separator: the character is stepped over whole.
    for (std::size_t i = 3; i < folder.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(folder[i]))) {
            ++i;
            continue;
        }
        // For "C:\a\b\" the loop starts at the "a" and makes "C:\a", then "C:\a\b".
        if (folder[i] == '\\')
            CreateDirectoryA(folder.substr(0, i).c_str(), nullptr);
    }
    CreateDirectoryA(folder.c_str(), nullptr);
    // The calls above also fail for a folder that already exists, so the outcome is judged by what
    // is there now; a file of that name gives false.
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TempFolder::TempFolder(const std::string& tag, const std::string& parent) {
    static int made = 0;
    char base[MAX_PATH + 1];
    const std::string where =
        parent.empty() ? std::string(base, GetTempPathA(sizeof base, base)) : parent;
    // The process id keeps programs running side by side apart, the counter the folders of one
    // process.
    path_ = where + "qm-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++made) + "\\";
    // A folder of an earlier process with the same number is a leftover.
    RemoveTree(path_);
    created_ = CreateDirectoryA(path_.c_str(), nullptr) != 0;
    if (!created_)
        ReportFailure("cannot make the folder " + path_ + ": error " +
                      std::to_string(GetLastError()));
}

TempFolder::~TempFolder() {
    RemoveTree(path_);
}

CurrentFolderGuard::CurrentFolderGuard() {
    char buffer[MAX_PATH + 1];
    saved_.assign(buffer, GetCurrentDirectoryA(sizeof buffer, buffer));
}

CurrentFolderGuard::~CurrentFolderGuard() {
    SetCurrentDirectoryA(saved_.c_str());
}

// Only the pointer to the name is kept, so the name must outlive the guard; a string literal does.
EnvironmentGuard::EnvironmentGuard(const char* name, const std::string& value) : name_(name) {
    char buffer[4096];
    DWORD length = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    had_ = length > 0 && length < sizeof buffer;
    if (had_)
        saved_.assign(buffer, length);
    SetEnvironmentVariableA(name, value.c_str());
}

EnvironmentGuard::~EnvironmentGuard() {
    // A null value removes the variable.
    SetEnvironmentVariableA(name_, had_ ? saved_.c_str() : nullptr);
}
