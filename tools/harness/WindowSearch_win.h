#pragma once
// Finding a program's windows from outside it, or from a second thread of the same process, and
// waiting for them. Every wait here is for a condition, with the ceiling of WaitCeiling_win.h.

#include "tools/harness/WaitCeiling_win.h"

#include <windows.h>

#include <optional>
#include <string>

// One read of another thread's window: a responsive window answers in far less, even under
// emulation on a loaded machine; a frozen one makes the read fail within this, so that a wait that
// reads it overshoots its own ceiling by no more.
inline constexpr DWORD WindowReadCeilingMs = 60000;

// The text of a window of any process (WM_GETTEXT, waiting for a busy owner up to
// WindowReadCeilingMs); empty when it did not answer.
std::string WindowText(HWND hwnd);
// The same through the wide call: what the window holds, whatever the code page of either side.
std::wstring WideWindowText(HWND hwnd);
std::string ClassOf(HWND hwnd);

// A visible top-level window; what is left empty matches any.
struct WindowQuery {
    DWORD processId = 0;
    std::optional<std::string> className;
    std::optional<std::string> caption;
};
HWND FindTopWindow(const WindowQuery& query);
// Null when none came up within the ceiling, or when `process` (if given) ended first.
HWND WaitForTopWindow(const WindowQuery& query, DWORD ceilingMs = GenerousWaitMs,
                      HANDLE process = nullptr);

// Returns once the window's thread has handled everything sent to it before (a WM_NULL round
// trip): what a check sees afterwards is what that thread has done, not what it is still doing.
bool SettleWindow(HWND hwnd, DWORD ceilingMs = GenerousWaitMs);
