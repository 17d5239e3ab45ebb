/*
 * Starts Quillmend or attaches to a running one, then works it through window handles and
 * messages. Starting yields only a process id, and WaitForMainWindow() must then find main_;
 * attaching finds the window first and takes the process from it. Controls are looked up from
 * main_ on each call, so no control handle is kept between calls. Clicks, answers and the close
 * are posted and return at once; their effect has to be waited for.
 */
#include "tools/drive/ProgramDriver_win.h"
#include "app/ControlIds.h"
#include "tools/harness/Files_win.h"
#include <commctrl.h>
#include <cstring>

namespace {

// No caption is asked for: the class alone tells the main window from a box with the same title.
// The attaching constructor passes 0, having no process id yet.
WindowQuery MainWindowOf(DWORD processId) {
    return {processId, QuillmendClass, std::nullopt};
}

// The program's boxes and prompts are dialogs; its main window has the same title as its error
// display.
WindowQuery BoxOf(DWORD processId, const std::string& caption) {
    return {processId, "#32770", caption};
}

} // namespace

ProgramDriver::ProgramDriver(const std::string& exePath, const std::string& currentFolder)
    : started_(std::make_unique<ChildProcess>(
          ChildProcess::Start{"\"" + exePath + "\"", currentFolder})) {
    // started_ stays set after a failed start, so a non-null pointer does not mean that a program
    // runs. WaitForMainWindow() therefore asks for the failure again, and leaves the reason stored
    // here in error_.
    if (!started_->Failure().empty()) {
        error_ = started_->Failure();
        return;
    }
    processId_ = started_->Id();
}

bool ProgramDriver::WaitForMainWindow(DWORD timeoutMs) {
    if (!Process() || (started_ && !started_->Failure().empty()))
        return false;
    main_ = WaitForTopWindow(MainWindowOf(processId_), timeoutMs, Process());
    if (!main_) {
        // A wait of 0 ms only looks: a process handle is signalled once the process has ended,
        // which tells an early end from a window that is merely late.
        error_ = WaitForSingleObject(Process(), 0) == WAIT_OBJECT_0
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
    // SYNCHRONIZE serves the waits, PROCESS_VM_OPERATION the view that Entries() maps into the
    // program. Without a handle Entries() comes back empty, and Close() returns STILL_ACTIVE
    // without posting anything.
    attached_ = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                PROCESS_VM_READ | PROCESS_VM_WRITE,
                            FALSE, processId_);
    Settle();
}

// The started program's job ends with started_.
ProgramDriver::~ProgramDriver() {
    if (attached_)
        CloseHandle(attached_);
}

HANDLE ProgramDriver::Process() const {
    return started_ ? started_->Process() : attached_;
}

void ProgramDriver::EndProgram() const {
    if (started_) {
        // Kill() waits for the process itself; other processes of the job go when started_ is
        // destroyed.
        started_->Kill();
    } else if (attached_) {
        TerminateProcess(attached_, 255);
        WaitForSingleObject(attached_, GenerousWaitMs);
    }
}

// GetDlgItem searches direct children only, so the list view is reached through the panel that
// holds it.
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
// An edit control counts at least one line even when empty, so -1 can only mean that the pane did
// not answer in time.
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
    // Gives -1 when the pane does not answer within the ceiling.
    const auto send = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(pane, message, wParam, lParam, SMTO_NORMAL, WindowReadCeilingMs,
                                 &result))
            return -1;
        return static_cast<int>(result);
    };
    // Equal start and end place the caret without selecting text.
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
    // ntdll is loaded in every Windows process, so its handle needs no loading and no release. Its
    // native call is used because MapViewOfFile maps into the calling process only.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    auto mapView = reinterpret_cast<MapView>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtMapViewOfSection")));
    auto unmapView = reinterpret_cast<UnmapView>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtUnmapViewOfSection")));
    if (!mapView || !unmapView || !Process())
        return entries;

    // One section holds the item structure with the text buffer right behind it, at the same
    // offset in both views. Both processes must lay out LVITEMA alike, so the driver has to be of
    // the same bitness as the program.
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
    // Processes that the program starts later do not inherit the view.
    constexpr DWORD ViewUnmap = 2;
    if (local && mapView(section, Process(), &remote, 0, 0, nullptr, &viewSize, ViewUnmap, 0,
                         PAGE_READWRITE) >= 0) {
        HWND list = Control(IdListView1);
        // Each read waits a bounded time: a frozen window gives no entries rather than a hang.
        DWORD_PTR count = 0;
        if (!SendMessageTimeoutA(list, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, WindowReadCeilingMs,
                                 &count))
            count = 0;
        // Fields are written through the local view, but an address stored in them must be valid
        // in the other process: hence pszText is built from remote, not from text.
        auto* item = reinterpret_cast<LVITEMA*>(local);
        char* text = local + sizeof(LVITEMA);
        for (int i = 0; i < static_cast<int>(count); ++i) {
            // Clears the previous answer, so that a shorter or missing text cannot show what an
            // earlier item left behind.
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
            // The length is bounded to 259 characters, so the read stays inside the buffer even
            // without a terminating zero.
            entries.push_back({std::string(shown, strnlen(shown, textSize - 1)), item->iImage});
        }
        // Reached after a broken-off loop too, so the program does not keep the view; entries read
        // until then are still returned.
        unmapView(Process(), remote);
    }
    if (local)
        UnmapViewOfFile(local);
    CloseHandle(section);
    return entries;
}

void ProgramDriver::ClickPatch() {
    // A sent click would return only after its handler, which may be showing a modal box that the
    // caller has yet to answer.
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
    // A window that is hidden but not destroyed counts as gone too.
    return WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

HWND ProgramDriver::WaitForErrorBox(DWORD timeoutMs) const {
    HWND box = WaitForWindow(QuillmendTitle, timeoutMs);
    if (box) {
        // A wrong icon is reported, but the box is still returned, so the caller can answer it.
        const SystemIcon icon = BoxIcon(box);
        if (icon != SystemIcon::Stop)
            ReportFailure("the error display \"" + BoxText(box) + "\" shows " +
                          SystemIconName(icon) + ", not the stop icon");
    }
    return box;
}

std::string ProgramDriver::AnswerBox(HWND box) const {
    if (!box)
        return "";
    const std::string text = BoxText(box);
    // The dialog gets the same command as from a press of its OK button, without needing the mouse
    // or the focus.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    if (!WaitGone(box))
        ReportFailure("the box \"" + text + "\" is still up after its OK");
    Settle();
    return text;
}

std::string ProgramDriver::AnswerErrorBox() const {
    return AnswerBox(WaitForErrorBox());
}

void ProgramDriver::Settle() const {
    if (main_)
        SettleWindow(main_);
    if (Process())
        WaitForInputIdle(Process(), GenerousWaitMs);
}

DWORD ProgramDriver::Close(DWORD timeoutMs) {
    if (!Process())
        return STILL_ACTIVE;
    // Posted, so a frozen program cannot hold the caller here; the wait below sets the limit.
    if (main_)
        PostMessageA(main_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(Process(), timeoutMs) != WAIT_OBJECT_0) {
        // Leave nothing running behind a failed test.
        EndProgram();
        return STILL_ACTIVE;
    }
    // Read only after the process has ended, so this is its real exit code. STILL_ACTIVE is 259: a
    // program that itself exits with 259 would look like one that did not end.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(Process(), &code);
    return code;
}
