#include "tools/drive/ProgramDriver_win.h"
#include "app/MainWindow_win.h"
#include <commctrl.h>

namespace {

// A visible top-level window of the process (any process for 0), of our main window's class or,
// with a caption given, of any other class with that caption.
struct WindowSearch {
    DWORD processId;
    const std::string* caption; // null: the main window
    HWND found;
};

std::string WindowText(HWND hwnd);

BOOL CALLBACK MatchWindow(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    const bool mainClass = lstrcmpA(cls, QuillmendClass) == 0;
    const bool wanted = s->caption ? !mainClass && WindowText(hwnd) == *s->caption : mainClass;
    if ((s->processId == 0 || pid == s->processId) && IsWindowVisible(hwnd) && wanted) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindWindowOf(DWORD processId, const std::string* caption) {
    WindowSearch search{processId, caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindMainWindow(DWORD processId) {
    return FindWindowOf(processId, nullptr);
}

std::string WindowText(HWND hwnd) {
    if (!hwnd)
        return {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 10000, &length);
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_ABORTIFHUNG, 10000, &copied);
    text.resize(copied);
    return text;
}

} // namespace

ProgramDriver::ProgramDriver(const std::string& exePath, const std::string& currentFolder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exePath + "\"";
    if (!CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentFolder.c_str(), &startup, &process_)) {
        error_ = "cannot start " + exePath + ": error " + std::to_string(GetLastError());
        return;
    }
    processId_ = process_.dwProcessId;
}

bool ProgramDriver::WaitForMainWindow(DWORD timeoutMs) {
    if (!process_.hProcess)
        return false;
    const DWORD start = GetTickCount();
    while (!(main_ = FindMainWindow(processId_))) {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0) {
            error_ = "the program ended before its window showed";
            return false;
        }
        if (GetTickCount() - start > timeoutMs) {
            error_ = "no visible window after " + std::to_string(timeoutMs) + " ms";
            return false;
        }
        Sleep(50);
    }
    Settle();
    return true;
}

ProgramDriver::ProgramDriver() {
    const DWORD start = GetTickCount();
    while (!(main_ = FindMainWindow(0)) && GetTickCount() - start < 30000)
        Sleep(50);
    if (!main_) {
        error_ = "no Quillmend window found";
        return;
    }
    GetWindowThreadProcessId(main_, &processId_);
    process_.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                        PROCESS_VM_READ | PROCESS_VM_WRITE,
                                    FALSE, processId_);
    Settle();
}

ProgramDriver::~ProgramDriver() {
    // A program this driver started must not outlive it (a failed test stops half-way).
    if (process_.hThread && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 255);
        WaitForSingleObject(process_.hProcess, 5000);
    }
    if (process_.hProcess)
        CloseHandle(process_.hProcess);
    if (process_.hThread)
        CloseHandle(process_.hThread);
}

HWND ProgramDriver::Control(int id) const {
    if (id == IdListView1)
        return GetDlgItem(GetDlgItem(main_, IdPanel1), IdListView1);
    return GetDlgItem(main_, id);
}

std::string ProgramDriver::Status() const {
    return WindowText(Control(IdLabel1));
}
std::string ProgramDriver::Output() const {
    return WindowText(Control(IdMemo1));
}
bool ProgramDriver::PatchEnabled() const {
    return IsWindowEnabled(Control(IdBitBtn1)) != FALSE;
}

std::vector<ListEntry> ProgramDriver::Entries() const {
    // The list view's items live in the other process: read them through memory lent there.
    std::vector<ListEntry> entries;
    HWND list = Control(IdListView1);
    const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    const SIZE_T textSize = 260;
    void* remote = VirtualAllocEx(process_.hProcess, nullptr, sizeof(LVITEMA) + textSize,
                                  MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote)
        return entries;
    char* remoteText = static_cast<char*>(remote) + sizeof(LVITEMA);
    for (int i = 0; i < count; ++i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        item.pszText = remoteText;
        item.cchTextMax = static_cast<int>(textSize);
        WriteProcessMemory(process_.hProcess, remote, &item, sizeof item, nullptr);
        SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote));
        char text[260] = {};
        ReadProcessMemory(process_.hProcess, remote, &item, sizeof item, nullptr);
        ReadProcessMemory(process_.hProcess, remoteText, text, sizeof text - 1, nullptr);
        entries.push_back({text, item.iImage});
    }
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    return entries;
}

void ProgramDriver::ClickPatch() {
    PostMessageA(Control(IdBitBtn1), BM_CLICK, 0, 0);
}

HWND ProgramDriver::WaitForWindow(const std::string& caption, DWORD timeoutMs) const {
    const DWORD start = GetTickCount();
    do {
        if (HWND found = FindWindowOf(processId_, &caption))
            return found;
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

std::string ProgramDriver::DialogText(HWND dialog) {
    std::string text;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[64] = {};
        GetClassNameA(child, cls, sizeof cls);
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if (lstrcmpiA(cls, "Static") == 0 && (style & SS_TYPEMASK) != SS_ICON) {
            std::string part = WindowText(child);
            if (!part.empty())
                text += part;
        }
    }
    return text;
}

bool ProgramDriver::HasIcon(HWND dialog) {
    // A message box without an icon may still hold an empty icon control.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char cls[64] = {};
        GetClassNameA(child, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0 &&
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
            SendMessageA(child, STM_GETICON, 0, 0) != 0)
            return true;
    }
    return false;
}

bool ProgramDriver::WaitGone(HWND window, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(50);
    }
    return true;
}

void ProgramDriver::Settle() const {
    DWORD_PTR result = 0;
    if (main_)
        SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
    if (process_.hProcess)
        WaitForInputIdle(process_.hProcess, 5000);
}

DWORD ProgramDriver::Close(DWORD timeoutMs) {
    if (!process_.hProcess)
        return STILL_ACTIVE;
    if (main_)
        PostMessageA(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        // Leave nothing running behind a failed test.
        TerminateProcess(process_.hProcess, 255);
        WaitForSingleObject(process_.hProcess, 5000);
        return STILL_ACTIVE;
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}
