/*
 * Reads a box by walking its direct child controls: static ones without the icon style give the
 * text, a visible one holding an icon gives the picture. BoxIcon() then takes one of two ways, by
 * the process that owns the control: drawing the icon from its handle, or capturing the control
 * from the screen. Either way the pixels are compared exactly with system icons drawn by Draw(),
 * so both sides need the same size and background.
 */
#include "tools/harness/Boxes_win.h"
#include "tools/harness/Canvas_win.h"
#include "tools/harness/WindowSearch_win.h"

#include <cstdint>
#include <vector>

namespace {

// Window class names ignore case, so "STATIC" and "Static" are the same class.
bool IsStatic(HWND hwnd) {
    return lstrcmpiA(ClassOf(hwnd).c_str(), "Static") == 0;
}

// The type is a number in the low bits, not a flag. SS_ICON is 3 and SS_RIGHT is 2, so testing
// bits without comparing the whole value would take right-aligned text for an icon.
bool IsIconStyle(HWND hwnd) {
    return (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

struct Candidate {
    SystemIcon icon;
    LPCSTR resource;
};
// Tried in this order, and the first match wins. LoadIconA returns shared icons for these, which
// must not be destroyed.
const Candidate Candidates[] = {
    {SystemIcon::Stop, IDI_HAND},
    {SystemIcon::Question, IDI_QUESTION},
    {SystemIcon::Warning, IDI_EXCLAMATION},
    {SystemIcon::Information, IDI_ASTERISK},
};

// Pixels as 0x00RRGGBB, row by row from the top.
using Pixels = std::vector<std::uint32_t>;

// The icon drawn as a static control draws it: the background filled, the icon stretched over
// the whole client area.
Pixels Draw(HICON icon, int width, int height, COLORREF background) {
    Canvas canvas(width, height);
    if (!canvas.Ok())
        return {};
    canvas.Fill(background);
    DrawIconEx(canvas.Dc(), 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    return canvas.Read();
}

// The screen's pixels in a rectangle, as Draw gives them.
Pixels Capture(const RECT& onScreen) {
    // The right and bottom edges lie outside the rectangle: 100 to 132 is 32 pixels wide.
    const int width = onScreen.right - onScreen.left, height = onScreen.bottom - onScreen.top;
    Canvas canvas(width, height);
    return canvas.Ok() && canvas.CopyFromScreen(onScreen) ? canvas.Read() : Pixels{};
}

// A COLORREF keeps red in the lowest byte, so red and blue change places: pixel 0x00F0A010 becomes
// 0x0010A0F0.
COLORREF AsColorRef(std::uint32_t pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

SystemIcon Match(const Pixels& seen, int width, int height, COLORREF background) {
    for (const Candidate& candidate : Candidates)
        if (Draw(LoadIconA(nullptr, candidate.resource), width, height, background) == seen)
            return candidate.icon;
    return SystemIcon::Other;
}

} // namespace

const char* SystemIconName(SystemIcon icon) {
    switch (icon) {
    case SystemIcon::None:
        return "no icon";
    case SystemIcon::Stop:
        return "the stop icon";
    case SystemIcon::Question:
        return "the question icon";
    case SystemIcon::Warning:
        return "the warning icon";
    case SystemIcon::Information:
        return "the information icon";
    case SystemIcon::Other:
        return "an icon that is none of the system's";
    }
    // Reached only by a value outside the enum.
    return "?";
}

std::string BoxText(HWND box) {
    std::string text;
    // Texts are joined in window order with nothing between them: "Save" and "changes?" give
    // "Savechanges?".
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsStatic(child) && !IsIconStyle(child))
            text += WindowText(child);
    return text;
}

std::wstring WideBoxText(HWND box) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsStatic(child) && !IsIconStyle(child))
            text += WideWindowText(child);
    return text;
}

// Style and visibility are checked first, so the message goes only to icon controls. One that does
// not answer within the ceiling counts as holding no icon.
HWND BoxIconControl(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        DWORD_PTR icon = 0;
        if (IsStatic(child) && IsIconStyle(child) && IsWindowVisible(child) &&
            SendMessageTimeoutA(child, STM_GETICON, 0, 0, SMTO_NORMAL, WindowReadCeilingMs,
                                &icon) &&
            icon != 0)
            return child;
    }
    return nullptr;
}

SystemIcon IconOfHandle(HICON icon, int width, int height) {
    // Two backgrounds, so that a difference in the mask shows as well as one in the colours.
    const COLORREF backgrounds[] = {RGB(0, 0, 0), RGB(255, 255, 255)};
    for (const Candidate& candidate : Candidates) {
        const HICON system = LoadIconA(nullptr, candidate.resource);
        // Both backgrounds must agree: a black pixel and a clear one look alike on black and
        // differ only on white.
        bool same = true;
        for (COLORREF background : backgrounds)
            same = same &&
                   Draw(icon, width, height, background) == Draw(system, width, height, background);
        if (same)
            return candidate.icon;
    }
    return SystemIcon::Other;
}

SystemIcon IconOnScreen(HWND iconControl) {
    RECT client = {};
    GetClientRect(iconControl, &client);
    // The rectangle is passed as its two corner points; a null target window means screen
    // coordinates.
    MapWindowPoints(iconControl, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return SystemIcon::Other;
    SystemIcon seen = SystemIcon::Other;
    // Each turn repaints and captures again until an icon matches. The result travels in seen,
    // which is still Other if time runs out.
    WaitFor([&] {
        // Painted by now, unless the box's thread is still busy.
        RedrawWindow(iconControl, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        SettleWindow(iconControl);
        // A failed capture is empty and does not pass the size check, so pixels[0] is not touched
        // and the next turn tries again.
        const Pixels pixels = Capture(client);
        // The corner of every system icon is clear, so it shows the control's background.
        if (pixels.size() == static_cast<std::size_t>(width) * height)
            seen = Match(pixels, width, height, AsColorRef(pixels[0]));
        return seen != SystemIcon::Other;
    });
    return seen;
}

SystemIcon BoxIcon(HWND box) {
    HWND control = BoxIconControl(box);
    if (!control)
        return SystemIcon::None;
    DWORD processId = 0;
    GetWindowThreadProcessId(control, &processId);
    if (processId != GetCurrentProcessId())
        return IconOnScreen(control);
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    RECT client = {};
    GetClientRect(control, &client);
    const HICON icon = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
    return IconOfHandle(icon, client.right, client.bottom);
}
