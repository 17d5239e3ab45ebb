#pragma once
// Drives a running quillmend.exe from another process, as a person (or a screen reader) would:
// finds its window by title, reads its controls, clicks, and answers its prompts and boxes.

#include <string>
#include <vector>
#include <windows.h>

struct ListEntry {
    std::string caption;
    int image;
    friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

class ProgramDriver {
  public:
    // Starts the program in the given current folder; WaitForMainWindow() then waits for its
    // window.
    ProgramDriver(const std::string& exePath, const std::string& currentFolder);
    // Attaches to a program already running (found by its window title).
    ProgramDriver();
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // Waits for the main window to be visible. On failure, Error() says why.
    bool WaitForMainWindow(DWORD timeoutMs = 30000);
    bool Ok() const { return main_ != nullptr; }
    const std::string& Error() const { return error_; }
    HWND Main() const { return main_; }

    std::string Status() const;
    std::string Output() const;
    bool PatchEnabled() const;
    std::vector<ListEntry> Entries() const;

    // Posts a click to the Patch button, as the mouse would.
    void ClickPatch();
    // A top-level window of the program with this caption, waiting up to timeoutMs for it.
    HWND WaitForWindow(const std::string& caption, DWORD timeoutMs = 15000) const;
    // The text of a message box or prompt (its static text that is not an icon).
    static std::string DialogText(HWND dialog);
    static bool HasIcon(HWND dialog);
    // Waits until the window is gone.
    static bool WaitGone(HWND window, DWORD timeoutMs = 15000);
    // Waits until the program's thread is back in a message loop with an empty queue.
    void Settle() const;
    // Waits until check() holds, settling between tries. False on timeout.
    template <class Check> bool WaitUntil(Check check, DWORD timeoutMs = 30000) const {
        const DWORD start = GetTickCount();
        while (!check()) {
            if (GetTickCount() - start > timeoutMs)
                return false;
            Sleep(50);
        }
        Settle();
        return true;
    }

    // Closes the main window and waits for the process; its exit code, or STILL_ACTIVE on timeout.
    DWORD Close(DWORD timeoutMs = 15000);

  private:
    HWND Control(int id) const;

    PROCESS_INFORMATION process_{};
    HWND main_ = nullptr;
    DWORD processId_ = 0;
    std::string error_;
};

// Window title and class of the program's main window.
inline constexpr const char* QuillmendTitle = "Delphi2005 - Quillmend";
inline constexpr const char* QuillmendClass = "TForm1";
