#pragma once
// Drives a running quillmend.exe from another process, as a person (or a screen reader) would:
// finds its window, reads its controls, clicks, and answers its prompts and boxes. Every wait is
// for something to happen, with a ceiling of minutes (GenerousWaitMs).

#include "tools/harness/Boxes_win.h"
#include "tools/harness/ChildProcess_win.h"
#include "tools/harness/WindowSearch_win.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <windows.h>

// The title of the program's main window, which is the caption of its error display too, and the
// window's class: as the user reads them, written here by hand, never taken from the program's
// own sources, so that finding a window by them checks them.
inline constexpr const char* QuillmendTitle = "Delphi2005 - Quillmend";
inline constexpr const char* QuillmendClass = "TForm1";

struct ListEntry {
    std::string caption;
    int image;
    friend bool operator==(const ListEntry&, const ListEntry&) = default;
    // A failed comparison shows the entry, not its raw bytes.
    friend void PrintTo(const ListEntry& e, std::ostream* out) {
        *out << '"' << e.caption << "\" image " << e.image;
    }
};

class ProgramDriver {
  public:
    // Starts the program in the given current folder, in a job of its own (the harness's
    // ChildProcess); WaitForMainWindow() then waits for its window.
    ProgramDriver(const std::string& exePath, const std::string& currentFolder);
    // Attaches to a program already running (found by its window's class).
    ProgramDriver();
    // A program this driver started ends with it, and so does everything the program started (its
    // compiler): a test that stops half-way leaves nothing running. An attached one runs on.
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // Waits for the main window to be visible. On failure, Error() says why.
    bool WaitForMainWindow(DWORD timeoutMs = GenerousWaitMs);
    bool Ok() const { return main_ != nullptr; }
    const std::string& Error() const { return error_; }
    HWND Main() const { return main_; }

    std::string Status() const;
    std::string Output() const;
    // The lines of the output pane as it wraps them (EM_GETLINECOUNT), and how many of those that
    // hold text lie below its lower edge, whole or in part: the pane has no scroll bar, so they
    // cannot be read. Found as the pane itself judges it: the caret set at the end of the text
    // and scrolled into view, the first line it then shows is the number hidden; the caret goes
    // back to the start afterwards, which shows the pane as before.
    int OutputLineCount() const;
    int OutputLinesHidden() const;
    bool PatchEnabled() const;
    std::vector<ListEntry> Entries() const;

    // Posts a click to the Patch button, as the mouse would.
    void ClickPatch();
    // The Patch button's centre on the screen, where a script's real mouse click goes.
    POINT PatchCentre() const;
    // A box or prompt of the program with this caption, waiting up to timeoutMs for it.
    HWND WaitForWindow(const std::string& caption, DWORD timeoutMs = GenerousWaitMs) const;
    // Waits until the window is gone.
    static bool WaitGone(HWND window, DWORD timeoutMs = GenerousWaitMs);

    // The program's error display (captioned QuillmendTitle), waited for; null when none came
    // within the ceiling. One that does not show the stop icon is a failure (ReportFailure). What
    // the box shows while it is up (the status line behind it, its wide text) can be checked
    // before AnswerBox answers it.
    HWND WaitForErrorBox(DWORD timeoutMs = GenerousWaitMs) const;
    // Answers a box with OK, waits for it to go and settles; a box that stays up is a failure
    // (ReportFailure). Its text, read before the answer; "" for no box.
    std::string AnswerBox(HWND box) const;
    // Both at once: the text of the error display that came, "" when none came (which no expected
    // text equals).
    std::string AnswerErrorBox() const;
    // Waits until the program's thread is back in a message loop with an empty queue.
    void Settle() const;
    // Waits until check() holds, then settles. False when the ceiling passed first.
    template <class Check> bool WaitUntil(Check check, DWORD timeoutMs = GenerousWaitMs) const {
        if (!WaitFor(check, timeoutMs))
            return false;
        Settle();
        return true;
    }

    // Closes the main window and waits for the process; its exit code, or STILL_ACTIVE when it
    // did not end within the ceiling (it is then ended).
    DWORD Close(DWORD timeoutMs = GenerousWaitMs);

  private:
    HWND Control(int id) const;
    // The program's process: the started one's, or the one attached to; null when there is none.
    HANDLE Process() const;
    // Ends the program alone and waits for it to be gone.
    void EndProgram() const;

    // The program this driver started, in its job; null for an attached one.
    std::unique_ptr<ChildProcess> started_;
    // The process of an attached program, opened here.
    HANDLE attached_ = nullptr;
    HWND main_ = nullptr;
    DWORD processId_ = 0;
    std::string error_;
};
