#include "app/ConfirmDialog_win.h"
#include "app/DisplayText.h"
#include "app/Layout.h"
#include "app/WideText_win.h"
#include <algorithm>
#include <cstddef>

namespace {

struct PromptState {
    std::string text;
    HFONT font = nullptr;
    int answer = 0; // IDYES or IDNO once chosen
};

HFONT CreateMessageFont() {
    // The size of the older structure, so that the call also works where the padded one is unknown.
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = offsetof(NONCLIENTMETRICSA, lfMessageFont) + sizeof(LOGFONTA);
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        return CreateFontIndirectA(&metrics.lfMessageFont);
    return nullptr;
}

// Dialog units of the message font, in pixels per 4 horizontal and 8 vertical units.
struct FontUnits {
    int x;
    int y;
};

FontUnits MeasureUnits(HDC dc) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size = {};
    GetTextExtentPoint32A(dc, letters, 52, &size);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    return {(size.cx / 26 + 1) / 2, metrics.tmHeight};
}

HWND AddChild(HWND dialog, const char* cls, const char* text, DWORD style, int id, HFONT font) {
    HWND child = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, dialog,
                                 (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(child, WM_SETFONT, (WPARAM)font, FALSE);
    return child;
}

void Arrange(HWND dialog, const PromptState& state) {
    HDC dc = GetDC(dialog);
    HGDIOBJ old = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
    FontUnits units = MeasureUnits(dc);
    RECT textRect = {0, 0, GetSystemMetrics(SM_CXSCREEN) / 2, 0};
    DrawTextA(dc, state.text.c_str(), static_cast<int>(state.text.size()), &textRect,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    auto dx = [&](int n) { return MulDivRound(n, units.x, 4); };
    auto dy = [&](int n) { return MulDivRound(n, units.y, 8); };
    const int margin = dx(8), marginY = dy(8), gap = dx(10), gapY = dy(10);
    const int iconSize = GetSystemMetrics(SM_CXICON);
    const int buttonWidth = dx(50), buttonHeight = dy(14), buttonGap = dx(4);
    const int textWidth = textRect.right - textRect.left;
    const int textHeight = textRect.bottom - textRect.top;

    const int buttonsWidth = 2 * buttonWidth + buttonGap;
    const int clientWidth =
        std::max(margin + iconSize + gap + textWidth + margin, margin + buttonsWidth + margin);
    const int buttonsTop = marginY + std::max(iconSize, textHeight) + gapY;
    const int clientHeight = buttonsTop + buttonHeight + marginY;

    MoveWindow(GetDlgItem(dialog, ConfirmIconId), margin, marginY, iconSize, iconSize, FALSE);
    MoveWindow(GetDlgItem(dialog, ConfirmMessageId), margin + iconSize + gap, marginY, textWidth,
               textHeight, FALSE);
    int left = (clientWidth - buttonsWidth) / 2;
    MoveWindow(GetDlgItem(dialog, IDYES), left, buttonsTop, buttonWidth, buttonHeight, FALSE);
    MoveWindow(GetDlgItem(dialog, IDNO), left + buttonWidth + buttonGap, buttonsTop, buttonWidth,
               buttonHeight, FALSE);

    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(dialog, GWL_EXSTYLE)));
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

PromptState* State(HWND dialog) {
    return reinterpret_cast<PromptState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR CALLBACK PromptProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* state = reinterpret_cast<PromptState*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        // "Best\xE4tigen" is Windows-1252 whatever the system's code page: shown wide, converted
        // from that code page.
        SetWindowTextW(dialog, WideFromFixed(ConfirmCaption).c_str());
        HFONT font = state->font;
        HWND icon = AddChild(dialog, "STATIC", "", SS_ICON, ConfirmIconId, font);
        SendMessageA(icon, STM_SETICON, (WPARAM)LoadIconA(nullptr, (LPCSTR)IDI_QUESTION), 0);
        AddChild(dialog, "STATIC", state->text.c_str(), SS_LEFT | SS_NOPREFIX, ConfirmMessageId,
                 font);
        HWND yes = AddChild(dialog, "BUTTON", YesButtonText,
                            BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDYES, font);
        AddChild(dialog, "BUTTON", NoButtonText, BS_PUSHBUTTON | WS_TABSTOP, IDNO, font);
        Arrange(dialog, *state);
        SendMessageA(dialog, DM_SETDEFID, IDYES, 0);
        SetFocus(yes);
        return FALSE; // focus set here
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDYES:
            State(dialog)->answer = IDYES;
            return TRUE;
        case IDNO:
        case IDCANCEL: // Esc, the close box and Alt+F4
            State(dialog)->answer = IDNO;
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// An empty template: the controls are placed in pixels once the message has been measured.
struct alignas(4) EmptyTemplate {
    DLGTEMPLATE header;
    WORD menu;
    WORD windowClass;
    WORD title;
};

} // namespace

bool ShowConfirmDialog(HWND owner, const std::string& message) {
    EmptyTemplate dialogTemplate = {};
    dialogTemplate.header.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    PromptState state;
    state.text = PromptText(message);
    state.font = CreateMessageFont();
    // A Unicode window, so that its caption is kept as set: the ANSI dialog procedure would get
    // the wide caption converted to the system's code page, where a 932 or 1251 system has no
    // "\xE4" and shows "Bestatigen".
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleA(nullptr), &dialogTemplate.header,
                                             owner, PromptProc, (LPARAM)&state);
    bool yes = false;
    if (dialog) {
        // A loop of our own rather than DialogBox's: a quit request must close the prompt with No
        // and stay queued for the program's loop, whatever the system's modal loop would do.
        const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
        if (ownerWasEnabled)
            EnableWindow(owner, FALSE);
        ShowWindow(dialog, SW_SHOW);
        MSG msg;
        while (state.answer == 0) {
            BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (got == -1)
                break;
            if (!IsDialogMessageA(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        yes = state.answer == IDYES;
        // Enabled again before the prompt goes, so that the activation returns to the owner.
        if (ownerWasEnabled)
            EnableWindow(owner, TRUE);
        DestroyWindow(dialog);
    }
    if (state.font)
        DeleteObject(state.font);
    return yes;
}
