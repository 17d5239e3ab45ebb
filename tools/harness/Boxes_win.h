#pragma once
// What a message box or prompt shows: its text and its icon, read from a second thread of the
// program's own process or from another process.

#include <windows.h>

#include <string>

// The static texts of a box that are not its icon, joined.
std::string BoxText(HWND box);
// The same read through the wide call.
std::wstring WideBoxText(HWND box);
// The visible icon control of a box that holds an icon; null when the box shows none (a box
// without an icon may still hold an empty icon control).
HWND BoxIconControl(HWND box);
inline bool BoxHasIcon(HWND box) {
    return BoxIconControl(box) != nullptr;
}

// The system's own icons that a box can show; Other for an icon that is none of them.
enum class SystemIcon { None, Stop, Question, Warning, Information, Other };
const char* SystemIconName(SystemIcon icon);

// Which of the system's icons the box shows. For a box of this process the icon that its control
// holds is drawn beside each of the system's own (LoadIcon of IDI_HAND ...). The icon handles of
// another process cannot be read here under Wine, so for a box of another process the control is
// read from the screen and compared with each system icon drawn here on the same background.
SystemIcon BoxIcon(HWND box);
inline bool BoxShowsStopIcon(HWND box) {
    return BoxIcon(box) == SystemIcon::Stop;
}

// The two ways on their own, so that each can be checked on boxes of known icons.
SystemIcon IconOfHandle(HICON icon, int width, int height);
// Waits until the control's pixels on screen match one of the system icons (the box may still be
// painting); Other once the ceiling has passed without a match.
SystemIcon IconOnScreen(HWND iconControl);
