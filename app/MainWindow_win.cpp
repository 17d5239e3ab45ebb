#include "app/MainWindow_win.h"
#include "app/ConfirmDialog_win.h"
#include "app/DisplayText.h"
#include "app/ErrorText.h"
#include "app/EventDispatch.h"
#include "app/ResourceIds.h"
#include "app/WideText_win.h"

#include <utility>

namespace {

// The memo would keep Tab and Esc for itself; the window's keyboard navigation needs them.
LRESULT CALLBACK MemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
    if (message == WM_GETDLGCODE) {
        LRESULT code = DefSubclassProc(hwnd, message, wParam, lParam);
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE))
            code &= ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
        return code;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

COLORREF BottomLeftPixel(HBITMAP bitmap) {
    BITMAP info = {};
    if (!GetObjectA(bitmap, sizeof info, &info))
        return CLR_NONE;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF colour = GetPixel(dc, 0, info.bmHeight - 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    return colour;
}

HIMAGELIST LoadMaskedImages(HINSTANCE instance, int resource) {
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap)
        return nullptr;
    HIMAGELIST images = ImageList_Create(GlyphSize, GlyphSize, ILC_COLOR24 | ILC_MASK, 3, 0);
    ImageList_AddMasked(images, bitmap, BottomLeftPixel(bitmap));
    DeleteObject(bitmap);
    return images;
}

} // namespace

MainWindow::~MainWindow() {
    if (hwnd_)
        DestroyWindow(hwnd_);
    if (font_)
        DeleteObject(font_);
    if (fileImages_)
        ImageList_Destroy(fileImages_);
    if (glyph_)
        ImageList_Destroy(glyph_);
    if (iconLarge_)
        DestroyIcon(iconLarge_);
    if (iconSmall_)
        DestroyIcon(iconSmall_);
}

bool MainWindow::Create(HINSTANCE instance, std::function<void()> onPatchClick,
                        std::function<void(const EscapedError&)> afterError) {
    onPatchClick_ = std::move(onPatchClick);
    afterError_ = std::move(afterError);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    iconLarge_ =
        static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_QUILLMEND), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    iconSmall_ = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDI_QUILLMEND),
                                               IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = iconLarge_;
    wc.hIconSm = iconSmall_;
    wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = MainWindowClass;
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;

    CreateFonts();
    CreateImages(instance);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    ControlRect client = ScaleRect(GroupBox1Rect, textHeight_);
    RECT frame = {0, 0, client.width, client.height};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    CreateWindowExA(0, MainWindowClass, ApplicationTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                    this);
    if (!hwnd_)
        return false;
    // Class icons are shared by every window of the class; these are this window's own.
    SendMessageA(hwnd_, WM_SETICON, ICON_BIG, (LPARAM)iconLarge_);
    SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, (LPARAM)iconSmall_);
    CreateControls(instance);
    return true;
}

void MainWindow::CreateFonts() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    font_ = CreateFontA(ScaledFontHeight(DesignFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                        FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
    if (dpi != DesignDpi) {
        HGDIOBJ old = SelectObject(screen, font_);
        TEXTMETRICA metrics = {};
        if (GetTextMetricsA(screen, &metrics))
            textHeight_ = metrics.tmHeight;
        SelectObject(screen, old);
    }
    ReleaseDC(nullptr, screen);
}

void MainWindow::CreateImages(HINSTANCE instance) {
    fileImages_ = LoadMaskedImages(instance, IDB_FILEIMAGES);
    glyph_ = LoadMaskedImages(instance, IDB_PATCHGLYPH);
}

HWND MainWindow::AddControl(HWND parent, const char* cls, const char* text, DWORD style,
                            ControlRect rect, int id) {
    HWND control = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                   rect.left, rect.top, rect.width, rect.height, parent,
                                   (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, WM_SETFONT, (WPARAM)font_, FALSE);
    return control;
}

void MainWindow::CreateControls(HINSTANCE) {
    // Creation order is the tab order (Patch, then the output pane); the group box comes last so
    // that it lies beneath the controls it frames.
    patchButton_ = AddControl(hwnd_, "BUTTON", "Patch", BS_OWNERDRAW | WS_TABSTOP,
                              ScaleRect(BitBtn1Rect, textHeight_), IdBitBtn1);

    ControlRect panel = ScaleRect(Panel1Rect, textHeight_);
    panel_ = AddControl(hwnd_, "STATIC", "", WS_DISABLED | WS_CLIPCHILDREN, panel, IdPanel1);
    list_ = ListViewControl(AddControl(panel_, WC_LISTVIEWA, "", LVS_LIST | LVS_SHAREIMAGELISTS,
                                       {0, 0, panel.width, panel.height}, IdListView1));
    list_.SetSmallImages(fileImages_);
    list_.SetBackground(GetSysColor(COLOR_BTNFACE));

    memo_ = EditControl(AddControl(hwnd_, "EDIT", "",
                                   WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_OEMCONVERT |
                                       ES_WANTRETURN | ES_LEFT,
                                   ScaleRect(Memo1Rect, textHeight_), IdMemo1));
    memo_.SetLimitText(0);
    SetWindowSubclass(memo_.Handle(), MemoProc, 0, 0);

    label_ = AddControl(hwnd_, "STATIC", "...", SS_LEFTNOWORDWRAP,
                        ScaleRect(Label1Rect, textHeight_), IdLabel1);
    FitLabel();

    AddControl(hwnd_, "BUTTON", "", BS_GROUPBOX, ScaleRect(GroupBox1Rect, textHeight_),
               IdGroupBox1);
}

void MainWindow::ShowCentred() {
    RECT frame = {};
    GetWindowRect(hwnd_, &frame);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(hwnd_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    OnActivate(true);
}

void MainWindow::RunMessageLoop() {
    MSG msg;
    while (!quitRequested_) {
        BOOL result = GetMessageA(&msg, nullptr, 0, 0);
        if (result == 0 || result == -1)
            break;
        DispatchOne(msg);
    }
}

void MainWindow::DispatchOne(MSG& msg) {
    if (hwnd_ && IsDialogMessageA(hwnd_, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow* self;
    if (message == WM_NCCREATE) {
        self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)self);
    } else {
        self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!self)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return self->HandleMessage(message, wParam, lParam);
}

LRESULT MainWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DRAWITEM:
        DrawPatchButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        return OnCtlColor(reinterpret_cast<HDC>(wParam));
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_SETFOCUS:
        OnActivate(true);
        return 0;
    case WM_CLOSE:
        // Ending is only marked: a handler that is running goes on to its end first.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

void MainWindow::OnCommand(int id, int code) {
    // A disabled button takes no clicks, not even one sent to it as a message. An owner-drawn
    // button reports the second click of a double click as a double click; for a push button that
    // is simply a second click.
    if (id == IdBitBtn1 && (code == BN_CLICKED || code == BN_DOUBLECLICKED) &&
        IsWindowEnabled(patchButton_))
        ClickPatch();
    // Enter on the focused button arrives as the dialog key IDOK.
    else if (id == IDOK && GetFocus() == patchButton_ && IsWindowEnabled(patchButton_))
        ClickPatch();
}

void MainWindow::ClickPatch() {
    if (onPatchClick_)
        Dispatch(onPatchClick_);
}

void MainWindow::Dispatch(const std::function<void()>& handler) {
    DispatchEvent(
        [this](const EscapedError& error) {
            ReportError(error.parts);
            if (afterError_)
                afterError_(error);
        },
        handler);
}

void MainWindow::OnActivate(bool active) {
    if (!active) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd_, focus))
            savedFocus_ = focus;
        return;
    }
    HWND target = savedFocus_;
    if (!target || !IsWindow(target) || !IsWindowEnabled(target)) {
        target = nullptr;
        for (HWND child = GetWindow(hwnd_, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
            if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
                target = child;
                break;
            }
        }
    }
    if (target)
        SetFocus(target);
}

LRESULT MainWindow::OnCtlColor(HDC dc) {
    // The memo and the label take the frame's colour.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void MainWindow::DrawPatchButton(const DRAWITEMSTRUCT& item) {
    if (item.CtlID != IdBitBtn1)
        return;
    HDC dc = item.hDC;
    RECT rect = item.rcItem;
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));

    char caption[64] = {};
    int length = GetWindowTextA(item.hwndItem, caption, sizeof caption);
    HGDIOBJ oldFont = SelectObject(dc, font_);
    RECT textSize = {0, 0, 0, 0};
    DrawTextA(dc, caption, length, &textSize, DT_CALCRECT | DT_SINGLELINE);
    const int textWidth = textSize.right, textHeight = textSize.bottom;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    GlyphPlacement place = PlaceGlyphAndText(width, GlyphSize, GlyphSpacing, textWidth);
    const int shift = pressed ? 1 : 0;
    const int glyphTop = rect.top + (height - GlyphSize + 1) / 2 + shift;
    const int textTop = rect.top + (height - textHeight + 1) / 2 + shift;
    const int glyphLeft = rect.left + place.glyphLeft + shift;
    const int textLeft = rect.left + place.textLeft + shift;

    SetBkMode(dc, TRANSPARENT);
    if (!disabled) {
        if (glyph_)
            ImageList_Draw(glyph_, 0, dc, glyphLeft, glyphTop, ILD_TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT textRect = {textLeft, textTop, textLeft + textWidth, textTop + textHeight};
        DrawTextA(dc, caption, length, &textRect, DT_SINGLELINE);
    } else {
        if (glyph_) {
            HICON glyphIcon = ImageList_GetIcon(glyph_, 0, ILD_NORMAL);
            DrawStateA(dc, nullptr, nullptr, (LPARAM)glyphIcon, 0, glyphLeft, glyphTop, GlyphSize,
                       GlyphSize, DST_ICON | DSS_DISABLED);
            DestroyIcon(glyphIcon);
        }
        DrawStateA(dc, nullptr, nullptr, (LPARAM)caption, (WPARAM)length, textLeft, textTop,
                   textWidth, textHeight, DST_PREFIXTEXT | DSS_DISABLED);
    }
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT focus = rect;
        InflateRect(&focus, -4, -4);
        DrawFocusRect(dc, &focus);
    }
    SelectObject(dc, oldFont);
}

void MainWindow::FitLabel() {
    char buffer[1024] = {};
    int length = GetWindowTextA(label_, buffer, sizeof buffer);
    std::string text(buffer, length);
    // An empty caption keeps the height of one line of text.
    if (text.empty())
        text = " ";
    HDC dc = GetDC(label_);
    HGDIOBJ old = SelectObject(dc, font_);
    RECT size = {0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &size, DT_CALCRECT | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(label_, dc);
    SetWindowPos(label_, nullptr, 0, 0, size.right, size.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND MainWindow::OwnerWindow() const {
    return GetActiveWindow();
}

void MainWindow::SetStatus(const std::string& text) {
    SetWindowTextA(label_, text.c_str());
    FitLabel();
}

void MainWindow::MatchListColor() {
    list_.SetBackground(GetSysColor(COLOR_BTNFACE));
    InvalidateRect(list_.Handle(), nullptr, TRUE);
}

void MainWindow::AddFileEntry(const std::string& caption, int image) {
    list_.InsertItem(list_.ItemCount(), caption, image);
}

int MainWindow::FileEntryCount() const {
    return list_.ItemCount();
}

int MainWindow::FileEntryImage(int index) const {
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = index;
    return list_.GetItem(item) ? item.iImage : ImageBlank;
}

std::string MainWindow::FileEntryCaption(int index) const {
    char buffer[MAX_PATH + 1] = {};
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    return list_.GetItem(item) ? std::string(buffer) : std::string();
}

void MainWindow::SetPatchEnabled(bool enabled) {
    EnableWindow(patchButton_, enabled ? TRUE : FALSE);
}

void MainWindow::ClearOutput() {
    memo_.SetText("");
}

void MainWindow::ShowOutput(const LineList& lines) {
    // One replacement of the whole text with drawing off: line by line, a long compiler output
    // would redraw and rewrap the pane once per line.
    memo_.SetRedraw(false);
    memo_.SetText(OutputPaneText(lines));
    memo_.SetRedraw(true);
    RedrawWindow(memo_.Handle(), nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool MainWindow::ConfirmYesNo(const std::string& message) {
    // Once the program is marked to end, the prompt would close at once with No.
    if (quitRequested_)
        return false;
    HWND owner = OwnerWindow();
    return ShowConfirmDialog(owner ? owner : hwnd_, message);
}

void MainWindow::ShowErrorBox(const std::string& text, const std::string& caption) {
    HWND owner = OwnerWindow();
    MessageBoxA(owner, text.c_str(), caption.c_str(), MB_OK | (owner ? 0 : MB_TASKMODAL));
}

void MainWindow::PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Marked only: the loop stops once the running handler has returned.
            quitRequested_ = true;
            continue;
        }
        DispatchOne(msg);
    }
}

void MainWindow::ReportError(const std::string& message) {
    ReportError(std::vector<MessagePart>{{message, true}});
}

void MainWindow::ReportError(const std::vector<MessagePart>& message) {
    if (HWND capture = GetCapture()) {
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    HWND owner = OwnerWindow();
    // Wide, each piece from its own code page: the German texts are Windows-1252, which a system
    // of another code page would show wrongly through the ANSI call.
    MessageBoxW(owner, WideText(ErrorDisplayParts(message)).c_str(),
                WideFromFixed(ApplicationTitle).c_str(),
                MB_OK | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL));
}
