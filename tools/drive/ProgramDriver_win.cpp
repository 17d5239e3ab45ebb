#include "tools/drive/ProgramDriver_win.h"
#include "app/ControlIds.h"
#include <commctrl.h>
#include <cstring>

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
int ProgramDriver::OutputLineCount() const {
    DWORD_PTR lines = 0;
    if (!SendMessageTimeoutA(Control(IdMemo1), EM_GETLINECOUNT, 0, 0, SMTO_NORMAL,
                             WindowReadCeilingMs, &lines))
        return -1;
    return static_cast<int>(lines);
}

int ProgramDriver::OutputLinesHidden() const {
    // The text ends with a line break, after which the pane holds an empty last line that no one
    // needs to see: the caret goes to the end of the last line holding text. Counted in
    // characters, as the pane counts its positions.
    const HWND pane = Control(IdMemo1);
    std::wstring text = WideWindowText(pane);
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, L"\r\n") == 0)
        text.resize(text.size() - 2);
    const auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(pane, message, wParam, lParam, SMTO_NORMAL, WindowReadCeilingMs,
                                 &result))
            return -1;
        return static_cast<int>(result);
    };
    send(EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
    send(EM_SCROLLCARET, 0, 0);
    const int hidden = send(EM_GETFIRSTVISIBLELINE, 0, 0);
    send(EM_SETSEL, 0, 0);
    send(EM_SCROLLCARET, 0, 0);
    return hidden;
}

bool ProgramDriver::PatchEnabled() const {
    return IsWindowEnabled(Control(IdBitBtn1)) != FALSE;
}

std::vector<ListEntry> ProgramDriver::Entries() const {
    // The list view's items live in the other process: ask it to fill a shared section that is
    // mapped in both. A section rather than Read/WriteProcessMemory, because the 32-bit Wine of
    // the tests runs under qemu-user, where another process's memory cannot be read directly; the
    // target maps the view itself.
    std::vector<ListEntry> entries;
    using MapView = LONG(NTAPI*)(HANDLE, HANDLE, PVOID*, ULONG_PTR, SIZE_T, PLARGE_INTEGER, PSIZE_T,
                                 DWORD, ULONG, ULONG);
    using UnmapView = LONG(NTAPI*)(HANDLE, PVOID);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto mapView = reinterpret_cast<MapView>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtMapViewOfSection")));
    auto unmapView = reinterpret_cast<UnmapView>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtUnmapViewOfSection")));
    if (!mapView || !unmapView || !process_.hProcess)
        return entries;

    constexpr DWORD textSize = 260;
    constexpr DWORD sectionSize = sizeof(LVITEMA) + textSize;
    HANDLE section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sectionSize, nullptr);
    if (!section)
        return entries;
    auto* local =
        static_cast<char*>(MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, sectionSize));
    PVOID remote = nullptr;
    SIZE_T viewSize = 0;
    constexpr DWORD ViewUnmap = 2;
    if (local && mapView(section, process_.hProcess, &remote, 0, 0, nullptr, &viewSize, ViewUnmap,
                         0, PAGE_READWRITE) >= 0) {
        HWND list = Control(IdListView1);
        // Each read waits a bounded time: a frozen window gives no entries rather than a hang.
        DWORD_PTR count = 0;
        if (!SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, WindowReadCeilingMs,
                                 &count))
            count = 0;
        auto* item = reinterpret_cast<LVITEMA*>(local);
        char* text = local + sizeof(LVITEMA);
        for (int i = 0; i < static_cast<int>(count); ++i) {
            ZeroMemory(local, sectionSize);
            item->mask = LVIF_TEXT | LVIF_IMAGE;
            item->iItem = i;
            item->pszText = static_cast<char*>(remote) + sizeof(LVITEMA);
            item->cchTextMax = static_cast<int>(textSize);
            DWORD_PTR got = 0;
            if (!SendMessageTimeoutA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote),
                                     SMTO_NORMAL, WindowReadCeilingMs, &got))
                break;
            // The list view may answer with a text of its own instead of copying into ours.
            const char* shown =
                item->pszText == static_cast<char*>(remote) + sizeof(LVITEMA) ? text : "";
            entries.push_back({std::string(shown, strnlen(shown, textSize - 1)), item->iImage});
        }
        unmapView(process_.hProcess, remote);
    }
    if (local)
        UnmapViewOfFile(local);
    CloseHandle(section);
    return entries;
}

void ProgramDriver::ClickPatch() {
    PostMessageA(Control(IdBitBtn1), BM_CLICK, 0, 0);
}

POINT ProgramDriver::PatchCentre() const {
    RECT button = {};
    GetWindowRect(Control(IdBitBtn1), &button);
    return {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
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
