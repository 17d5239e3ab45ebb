#include "cli/ConsoleServices_win.h"

#include "install/InstallServices_win.h"
#include "patch/PatchServices_win.h"
#include "text/Errors.h"
#include "text/FullPath.h"
#include "text/LineFile.h"
#include "text/SystemErrorText.h"

#include <windows.h>

#include <string>

namespace {

constexpr const char* CapturePrefix = "quillmend-cli-";

std::string TempFolder() {
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    std::string path(folder, length > 0 && length < sizeof folder ? length : 0);
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path;
}

// Whether the process of that id has ended. One that may not be asked (another user's) counts as
// running: its files are left for a run that may ask.
bool ProcessHasEnded(DWORD id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    if (process == nullptr)
        return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// What a killed run left: its capture files, named after its process id. A file of a run that is
// still going is left alone, whatever the age.
void RemoveLeftovers(const std::string& folder) {
    WIN32_FIND_DATAA found = {};
    HANDLE search = FindFirstFileA((folder + CapturePrefix + "*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        const std::string digits = name.substr(
            std::char_traits<char>::length(CapturePrefix),
            name.find_first_not_of("0123456789", std::char_traits<char>::length(CapturePrefix)) -
                std::char_traits<char>::length(CapturePrefix));
        if (digits.empty() || digits.size() > 10 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        unsigned long long id = 0;
        for (char digit : digits)
            id = id * 10 + static_cast<unsigned>(digit - '0');
        if (id <= 0xFFFFFFFFull && ProcessHasEnded(static_cast<DWORD>(id)))
            DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// A name no one can guess: under the system account the temporary folder is one that standard
// users may write into, and a file they made there in advance must never become ours.
std::string UnguessableStem(const std::string& folder) {
    unsigned char random[8] = {};
    std::string hex;
    // Looked up, not imported: the system documents it only that way.
    using GenRandomFunction = BOOLEAN(WINAPI*)(PVOID, ULONG);
    HMODULE advapi = LoadLibraryA("advapi32.dll");
    FARPROC found = advapi ? GetProcAddress(advapi, "SystemFunction036") : nullptr;
    const auto genRandom = reinterpret_cast<GenRandomFunction>(reinterpret_cast<void*>(found));
    if (genRandom != nullptr && genRandom(random, sizeof random)) {
        static const char digits[] = "0123456789abcdef";
        for (unsigned char byte : random) {
            hex += digits[byte >> 4];
            hex += digits[byte & 15];
        }
    }
    return folder + CapturePrefix + std::to_string(GetCurrentProcessId()) + "-" + hex;
}

struct CaptureNames {
    std::string output, errors;
};

// The run's own capture files under the temporary folder, which works for a standard user, an
// administrator and the system account alike; what killed runs left there goes first.
CaptureNames CaptureFilesInTemp() {
    const std::string folder = TempFolder();
    RemoveLeftovers(folder);
    const std::string stem = UnguessableStem(folder);
    return {stem + ".tmp", stem + "-err.tmp"};
}

class Win32ConsoleServices : public ConsoleServices {
  public:
    Win32ConsoleServices(ConsoleOutput& console, unsigned long lockWaitMs)
        : Win32ConsoleServices(console, CaptureFilesInTemp(), lockWaitMs) {}

    Win32ConsoleServices(ConsoleOutput& console, const CaptureNames& capture,
                         unsigned long lockWaitMs)
        : install_(MakeWin32InstallServices()),
          patch_(MakeWin32PatchServices(
              [&console](const std::string& text, const std::string& caption) {
                  console.Err(caption + ": ");
                  console.Err(text, TextEncoding::Ansi);
                  console.Err("\r\n");
              },
              capture.output,
              ErrorCapture{CaptureOptions{capture.errors, true},
                           // The compiler's complaints, on our standard error as they came.
                           [&console](const LineList& lines) {
                               for (int i = 0; i < lines.LineCount(); ++i) {
                                   console.Err(lines.LineAt(i), TextEncoding::Oem);
                                   console.Err("\r\n");
                               }
                           }},
              lockWaitMs)) {}

    InstallServices& Install() override { return *install_; }
    PatchServices& Patch() override { return *patch_; }

    bool ResolveFolder(const std::string& given, std::string& fullPath) override {
        std::string full = FullPath(given);
        const DWORD attributes = GetFileAttributesA(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        if (full.empty() || full.back() != '\\')
            full += '\\';
        fullPath = full;
        return true;
    }

  private:
    std::unique_ptr<InstallServices> install_;
    std::unique_ptr<PatchServices> patch_;
};

} // namespace

std::unique_ptr<ConsoleServices> MakeWin32ConsoleServices(ConsoleOutput& console,
                                                          unsigned long lockWaitMs) {
    return std::make_unique<Win32ConsoleServices>(console, lockWaitMs);
}
