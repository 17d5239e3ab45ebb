#include "tools/drive/ProgramDriver_win.h"
#include "app/MainWindow_win.h"
#include <commctrl.h>

namespace {

WindowQuery MainWindowOf(DWORD processId) {
    return {processId, QuillmendClass, std::nullopt};
}

// The program's boxes and prompts are dialogs; its main window has the same title as its error
// display.
WindowQuery BoxOf(DWORD processId, const std::string& caption) {
    return {processId, "#32770", caption};
}

void EndNow(HANDLE process) {
    TerminateProcess(process, 255);
    WaitForSingleObject(process, GenerousWaitMs);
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
    main_ = WaitForTopWindow(MainWindowOf(processId_), timeoutMs, process_.hProcess);
    if (!main_) {
        error_ = WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0
                     ? "the program ended before its window showed"
                     : "no visible window after " + std::to_string(timeoutMs) + " ms";
        return false;
    }
    Settle();
    return true;
}

ProgramDriver::ProgramDriver() {
    main_ = WaitForTopWindow(MainWindowOf(0));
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
    if (process_.hThread && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
        EndNow(process_.hProcess);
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
    return WaitForTopWindow(BoxOf(processId_, caption), timeoutMs);
}

bool ProgramDriver::WaitGone(HWND window, DWORD timeoutMs) {
    return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

void ProgramDriver::Settle() const {
    if (main_)
        SettleWindow(main_);
    if (process_.hProcess)
        WaitForInputIdle(process_.hProcess, GenerousWaitMs);
}

DWORD ProgramDriver::Close(DWORD timeoutMs) {
    if (!process_.hProcess)
        return STILL_ACTIVE;
    if (main_)
        PostMessageA(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        // Leave nothing running behind a failed test.
        EndNow(process_.hProcess);
        return STILL_ACTIVE;
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}
