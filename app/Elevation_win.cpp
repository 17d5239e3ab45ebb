#include "app/Elevation_win.h"

#include <windows.h>

// After windows.h, which it builds on.
#include <shellapi.h>

namespace {

// TokenElevation (20) and its record came with Vista; the program is built against XP's headers.
// On XP the query fails, which is the answer: no elevation there.
constexpr int TokenElevationClass = 20;
struct TokenElevationRecord {
    DWORD TokenIsElevated;
};

bool TokenIsElevated(bool& elevated) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TokenElevationRecord record = {};
    DWORD size = 0;
    const BOOL known =
        GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(TokenElevationClass),
                            &record, sizeof record, &size);
    CloseHandle(token);
    elevated = record.TokenIsElevated != 0;
    return known != 0;
}

// UAC switched off: every program runs with its user's full token, and "runas" would ask for
// nothing.
bool UacEnabled() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, size = sizeof value, type = 0;
    const bool read = RegQueryValueExA(key, "EnableLUA", nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                      type == REG_DWORD;
    RegCloseKey(key);
    return read && value != 0;
}

class Win32Elevation : public ElevationServices {
  public:
    ElevationState State() override {
        bool elevated = false;
        if (!TokenIsElevated(elevated))
            return ElevationState::Unavailable;
        if (elevated)
            return ElevationState::Elevated;
        return UacEnabled() ? ElevationState::NotElevated : ElevationState::Unavailable;
    }

    ElevatedStart StartElevatedCopy() override {
        char program[MAX_PATH + 1] = {};
        const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
        char folder[MAX_PATH + 1] = {};
        const DWORD folderLength = GetCurrentDirectoryA(sizeof folder, folder);
        if (length == 0 || length >= MAX_PATH || folderLength == 0 || folderLength > MAX_PATH)
            return ElevatedStart::Failed;
        SHELLEXECUTEINFOA start = {};
        start.cbSize = sizeof start;
        start.fMask = SEE_MASK_FLAG_NO_UI;
        start.hwnd = GetActiveWindow();
        start.lpVerb = "runas";
        start.lpFile = program;
        start.lpDirectory = folder;
        start.nShow = SW_SHOWNORMAL;
        if (ShellExecuteExA(&start))
            return ElevatedStart::Started;
        return GetLastError() == ERROR_CANCELLED ? ElevatedStart::Cancelled : ElevatedStart::Failed;
    }
};

} // namespace

std::unique_ptr<ElevationServices> MakeWin32ElevationServices() {
    return std::make_unique<Win32Elevation>();
}
