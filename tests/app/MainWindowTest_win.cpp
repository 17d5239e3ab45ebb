// The real window class, created in the test's own process and worked through its operations.

#include "WindowTestSupport_win.h"
#include "app/ConfirmDialog_win.h"
#include "app/Elevation.h"
#include "app/ErrorText.h"
#include "app/MainWindow_win.h"
#include "support/SameBytes.h"
#include "text/Errors.h"
#include <functional>
#include <gtest/gtest.h>

namespace {

// Holds sizes instead of RECT's right and bottom edges, so the expected values read like the
// design.
struct Rect {
    int left, top, width, height;
    friend bool operator==(const Rect&, const Rect&) = default;
};
// gtest prints a failed comparison through this operator; without it the rectangle would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << "}";
}

// A control's rectangle in its parent's client coordinates.
Rect RectInParent(HWND control) {
    RECT r = {};
    GetWindowRect(control, &r);
    // The RECT is passed as two points, its corners, and nullptr as the source window stands for
    // the screen.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The size of the text as drawn (no accelerator marks left in it) in the control's font.
SIZE MeasureWithWindowFont(HWND control, const std::string& text) {
    HDC dc = GetDC(control);
    // A DC from GetDC starts with the system font, so the control's own font has to be selected
    // before measuring. The old one goes back in before the DC is released.
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(control, WM_GETFONT, 0, 0));
    RECT r = {0, 0, 0, 0};
    // DT_CALCRECT only works out the rectangle and draws nothing. DT_NOPREFIX counts each "&" as a
    // character, so callers pass the text as it is seen, "Save & Compile" for "Save && Compile".
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right, r.bottom};
}

// Gives each test a new, still hidden window. The click handler passed to Create looks up onClick
// at the time of the click, so a test can set or change it after the window exists.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion here keeps the test body from running on a window that was not
        // created. The inner check is needed because calling an empty std::function throws.
        ASSERT_TRUE(form.Create(GetModuleHandleA(nullptr), [this] {
            if (onClick)
                onClick();
        }));
    }
    HWND Control(MainControlId id) const { return form.Control(id); }
    MainWindow form;
    // What a click on Patch runs in this test.
    std::function<void()> onClick;
};

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

} // namespace

TEST_F(MainWindowTest, HasTheDesignedFrameAndControlsAt96Dpi) {
    // The designed pixels, on the test sessions' screens.
    ASSERT_EQ(ScreenDpi(), 96) << "screen is at " << ScreenDpi() << " dpi";
    HWND main = form.Handle();
    EXPECT_EQ(ClassOf(main), "TForm1");
    EXPECT_EQ(WindowText(main), QuillmendTitle);
    EXPECT_FALSE(IsWindowVisible(main)) << "created hidden";
    EXPECT_NE(SendMessageA(main, WM_GETICON, ICON_BIG, 0), 0) << "program icon";
    EXPECT_NE(SendMessageA(main, WM_GETICON, ICON_SMALL, 0), 0) << "program icon, small";
    RECT client = {};
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, 425);
    EXPECT_EQ(client.bottom, 241);
    LONG_PTR style = GetWindowLongPtrA(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)) << std::hex << style;

    struct {
        MainControlId id;
        const char* cls;
        Rect expected;
    } cases[] = {
        {IdGroupBox1, "Button", {0, 0, 425, 241}}, {IdBitBtn1, "Button", {336, 208, 75, 25}},
        {IdPanel1, "Static", {8, 16, 409, 73}},    {IdListView1, "SysListView32", {0, 0, 409, 73}},
        {IdMemo1, "Edit", {8, 120, 409, 81}},
    };
    for (const auto& c : cases) {
        HWND control = Control(c.id);
        ASSERT_NE(control, nullptr) << "control " << c.id;
        // Windows treats class names without regard to case, so the comparison does too.
        EXPECT_EQ(lstrcmpiA(ClassOf(control).c_str(), c.cls), 0) << ClassOf(control);
        EXPECT_EQ(RectInParent(control), c.expected) << "control " << c.id;
        // The font is read back from the control as a LOGFONT, which shows what the control was
        // really given. -11 is the unscaled height, valid because the screen is at 96 dpi.
        HFONT font = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0);
        LOGFONTA lf = {};
        GetObjectA(font, sizeof lf, &lf);
        EXPECT_STREQ(lf.lfFaceName, "Tahoma") << "control " << c.id;
        EXPECT_EQ(lf.lfHeight, -11) << "control " << c.id;
    }
    // The list view is a child of the panel, which is why its expected position above is 0, 0 and
    // not the panel's 8, 16.
    EXPECT_EQ(GetParent(Control(IdListView1)), Control(IdPanel1));
    EXPECT_EQ(WindowText(Control(IdGroupBox1)), "");
    EXPECT_EQ(WindowText(Control(IdBitBtn1)), "Patch");
}

TEST_F(MainWindowTest, ControlsHaveTheirInputRules) {
    struct {
        MainControlId id;
        LONG_PTR required;
        LONG_PTR forbidden;
    } cases[] = {
        {IdGroupBox1, BS_GROUPBOX, WS_TABSTOP},
        {IdBitBtn1, WS_TABSTOP, WS_DISABLED},
        {IdPanel1, WS_DISABLED, WS_TABSTOP | WS_BORDER},
        {IdListView1, LVS_LIST, LVS_EDITLABELS | WS_BORDER},
        {IdMemo1, ES_MULTILINE | ES_OEMCONVERT | WS_TABSTOP,
         ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL | WS_BORDER | ES_READONLY},
        {IdLabel1, 0, SS_NOPREFIX | WS_TABSTOP},
    };
    for (const auto& c : cases) {
        // All bits in required must be set and none in forbidden. The label requires 0, which any
        // style meets, so only its forbidden bits count: with SS_NOPREFIX it would draw "&&" as
        // two characters instead of one.
        LONG_PTR style = GetWindowLongPtrA(Control(c.id), GWL_STYLE);
        EXPECT_EQ(style & c.required, c.required)
            << "control " << c.id << " style " << std::hex << style;
        EXPECT_EQ(style & c.forbidden, 0) << "control " << c.id << " style " << std::hex << style;
        LONG_PTR exStyle = GetWindowLongPtrA(Control(c.id), GWL_EXSTYLE);
        if (c.id == IdBitBtn1) {
            // The button type is a number in the low bits and not a set of flags, so it is masked
            // out before the comparison.
            EXPECT_NE(style & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "not the default button";
        }
        if (c.id != IdGroupBox1) {
            EXPECT_EQ(exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), 0) << "control " << c.id;
        }
    }
}

TEST_F(MainWindowTest, TabOrderIsPatchThenOutputAndSkipsADisabledPatch) {
    HWND main = form.Handle(), patch = Control(IdBitBtn1), memo = Control(IdMemo1);
    // The search wraps round at the end, so Patch follows the output pane. With Patch disabled the
    // pane is the one tab stop left, and the search from it comes back to itself.
    EXPECT_EQ(GetNextDlgTabItem(main, patch, FALSE), memo);
    EXPECT_EQ(GetNextDlgTabItem(main, memo, FALSE), patch);
    form.SetPatchEnabled(false);
    EXPECT_EQ(GetNextDlgTabItem(main, memo, FALSE), memo);

    // ShowCentred also sets the focus. Patch is still disabled here, so the focus goes to the
    // output pane; with Patch enabled it would go there instead.
    form.ShowCentred();
    EXPECT_EQ(GetFocus(), memo) << "the first control that can take the focus";
    form.SetPatchEnabled(true);
    SetFocus(patch);
    // The key is posted, not sent, so that it passes through PumpMessages, where Tab can be turned
    // into a change of focus. Sent straight to the button, it would bypass the message loop.
    PostMessageA(patch, WM_KEYDOWN, VK_TAB, 0);
    form.PumpMessages();
    EXPECT_EQ(GetFocus(), memo);
}

TEST_F(MainWindowTest, ShowCentredPutsTheWindowInTheMiddleOfTheScreen) {
    form.ShowCentred();
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
    RECT r = {};
    GetWindowRect(form.Handle(), &r);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // left + right is twice the window's middle, so it is compared with the whole screen width and
    // nothing is halved. The 1 allows for an odd remainder: a 431 wide window on a 1024 wide
    // screen leaves 593, lies from 296 to 727, and the sum is 1023.
    EXPECT_LE(std::abs((r.left + r.right) - screenWidth), 1) << r.left << ".." << r.right;
    EXPECT_LE(std::abs((r.top + r.bottom) - screenHeight), 1) << r.top << ".." << r.bottom;
    EXPECT_EQ(GetFocus(), Control(IdBitBtn1));
}

TEST_F(MainWindowTest, StatusLineSizesItselfToItsText) {
    HWND label = Control(IdLabel1);
    EXPECT_EQ(WindowText(label), "...");
    Rect start = RectInParent(label);
    SIZE dots = MeasureWithWindowFont(label, "...");
    // Only the position is a designed value; width and height come from measuring the text, so
    // they hold for the font as this system draws it.
    EXPECT_EQ(start, (Rect{8, 96, dots.cx, dots.cy}));

    struct {
        std::string text;
        std::string measured; // what is drawn: "&" only marks the accelerator
    } cases[] = {
        {"Ready (all files found)", "Ready (all files found)"},
        {"Files missing!", "Files missing!"},
        {"WinHelpViewer.pas patched (always patched)",
         "WinHelpViewer.pas patched (always patched)"},
        {"Save && Compile", "Save & Compile"},
        {"\xDC"
         "bersetzt: \xE4\xF6\xFC",
         "\xDC"
         "bersetzt: \xE4\xF6\xFC"},
        {"", " "}, // blank, one line high
    };
    // The window text keeps its "&&", but the size must be that of the single "&" on the screen,
    // hence the two strings. All cases run on one label, so it must shrink as well as grow.
    for (const auto& c : cases) {
        form.SetStatus(c.text);
        EXPECT_EQ(WindowText(label), c.text);
        SIZE expected = MeasureWithWindowFont(label, c.measured);
        Rect got = RectInParent(label);
        EXPECT_EQ(got, (Rect{8, 96, expected.cx, expected.cy})) << "text \"" << c.text << "\"";
        // The height must stay that of one line for each text, the empty one included, which would
        // otherwise measure as nothing.
        EXPECT_EQ(got.height, dots.cy) << "text \"" << c.text << "\"";
    }
    form.SetStatus("short");
    int shortWidth = RectInParent(label).width;
    form.SetStatus("a much longer status text than before");
    EXPECT_GT(RectInParent(label).width, shortWidth);
}

TEST_F(MainWindowTest, FileEntriesKeepTheirOrderCaptionsAndImages) {
    HWND list = Control(IdListView1);
    EXPECT_EQ(form.FileEntryCount(), 0);
    struct {
        std::string caption;
        int image;
    } cases[] = {
        {"WinHelpViewer.pas", ImageFound},
        {"WinHelpViewer.dcu", ImageMissing},
        {"dcc32.exe", ImageFound},
        {"\xE4rger.txt", ImageBlank},
    };
    for (const auto& c : cases)
        form.AddFileEntry(c.caption, c.image);
    ASSERT_EQ(form.FileEntryCount(), 4);
    EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 4);
    // Each entry is read twice, through the window's own functions and from the list view itself,
    // so the two cannot drift apart unnoticed.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(form.FileEntryCaption(i), cases[i].caption) << "entry " << i;
        EXPECT_EQ(form.FileEntryImage(i), cases[i].image) << "entry " << i;
        char text[64] = {};
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = i;
        // The list view needs the buffer and its size before the message is sent, and writes at
        // most cchTextMax bytes, the closing nul included.
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMA, 0, (LPARAM)&item);
        EXPECT_EQ(std::string(text), cases[i].caption) << "list view item " << i;
        EXPECT_EQ(item.iImage, cases[i].image) << "list view item " << i;
    }
    // Top to bottom in one column: each entry lies below the one before.
    RECT previous = {};
    // In LVS_LIST style, entries that do not fit the height go on in another column, so equal left
    // edges show that these three share one.
    for (int i = 0; i < 3; ++i) {
        RECT r = {};
        // LVM_GETITEMRECT reads from left which rectangle is wanted and then overwrites it with
        // the answer, so it has to be set again for each entry.
        r.left = LVIR_BOUNDS;
        SendMessageA(list, LVM_GETITEMRECT, i, (LPARAM)&r);
        if (i > 0) {
            EXPECT_EQ(r.left, previous.left) << "entry " << i;
            EXPECT_GT(r.top, previous.top) << "entry " << i;
        }
        previous = r;
    }
    // LVS_LIST draws its pictures from the small image list, and the image numbers given to
    // AddFileEntry are indexes into it.
    HIMAGELIST images = (HIMAGELIST)SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0);
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 3);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
}

TEST_F(MainWindowTest, ListTakesTheFrameColour) {
    HWND list = Control(IdListView1);
    // A colour that differs from the frame's is set first, so the test cannot pass on what Create
    // left behind.
    ListView_SetBkColor(list, RGB(1, 2, 3));
    ListView_SetTextBkColor(list, RGB(1, 2, 3));
    form.MatchListColor();
    EXPECT_EQ(ListView_GetBkColor(list), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ListView_GetTextBkColor(list), GetSysColor(COLOR_BTNFACE));
}

TEST_F(MainWindowTest, PatchButtonEnabledStateFollowsTheFlag) {
    HWND patch = Control(IdBitBtn1);
    EXPECT_TRUE(IsWindowEnabled(patch)) << "enabled at start";
    // The sequence covers both changes, off to on and on to off.
    for (bool flag : {false, true, false}) {
        form.SetPatchEnabled(flag);
        EXPECT_EQ(IsWindowEnabled(patch) != FALSE, flag);
    }
}

TEST_F(MainWindowTest, OutputPaneShowsTheLinesByteForByte) {
    HWND memo = Control(IdMemo1);
    // Some literals are split after a hex escape because the escape takes in every hex digit that
    // follows: unsplit, \x81 and the "be" after it would be read as one number.
    struct {
        std::vector<std::string> lines;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"Borland Delphi for Win32 compiler version 17.0"},
         "Borland Delphi for Win32 compiler version 17.0\r\n"},
        {{"a", "", "c"}, "a\r\n\r\nc\r\n"},
        {{"\x81"
          "bersetzung",
          "Gr\xE4"
          "\xDF"
          "e \xFC"},
         "\x81"
         "bersetzung\r\nGr\xE4\xDF"
         "e \xFC\r\n"},
        {{std::string(600, 'x') + " " + std::string(600, 'y')},
         std::string(600, 'x') + " " + std::string(600, 'y') + "\r\n"},
    };
    // The cases share one window, so each also proves that ShowOutput replaces the earlier text
    // and does not add to it.
    for (const auto& c : cases) {
        form.SetStatus("x"); // unrelated state must not leak into the pane
        form.ShowOutput(LineList(c.lines));
        EXPECT_EQ(WindowText(memo), c.expected) << c.lines.size() << " lines";
    }
    // The pane is filled first so that ClearOutput has something to remove.
    form.ShowOutput(LineList({"something"}));
    form.ClearOutput();
    EXPECT_EQ(WindowText(memo), "");
}

TEST_F(MainWindowTest, LongLinesWrapWithoutScrollBars) {
    HWND memo = Control(IdMemo1);
    form.ShowCentred();
    form.ShowOutput(LineList({"word " + std::string(40, 'w') +
                              " and more words that go well past "
                              "the right edge of the output pane, so that they have to wrap"}));
    // The closing CR LF already makes two lines, the text and an empty one after it, so only a
    // count above 2 proves that the text was wrapped.
    EXPECT_GT(SendMessageA(memo, EM_GETLINECOUNT, 0, 0), 2) << "one text line, wrapped";
    LONG_PTR style = GetWindowLongPtrA(memo, GWL_STYLE);
    EXPECT_EQ(style & (WS_HSCROLL | WS_VSCROLL), 0) << std::hex << style;
}

// How fast this goes is bench/'s concern (the output pane figure); here only what the pane holds.
TEST_F(MainWindowTest, OutputPaneTakesAHundredThousandLines) {
    form.ShowCentred();
    std::vector<std::string> lines;
    std::string expected;
    // The lines come to 5,488,890 bytes with their line ends: 50 bytes a line besides the number,
    // and 488,890 digits. A length cut to 16 bits anywhere would show.
    for (int i = 0; i < 100000; ++i) {
        lines.push_back("WinHelpViewer.pas(" + std::to_string(i) +
                        ") Hint: H2077 value never used");
        expected += lines.back() + "\r\n";
    }
    LineList list(lines);
    form.ShowOutput(list);
    EXPECT_EQ(GetWindowTextLengthA(Control(IdMemo1)), static_cast<int>(expected.size()));
    // EXPECT_EQ on the two strings would print megabytes on a failure.
    EXPECT_TRUE(SameBytes(WindowText(Control(IdMemo1)), expected));
    EXPECT_EQ(list.LineCount(), 100000) << "the list itself is not changed";
}

TEST_F(MainWindowTest, PumpMessagesHandlesPendingInputAndOnlyMarksAQuit) {
    int clicks = 0;
    onClick = [&] { ++clicks; };
    // The clicks are posted, so nothing runs before PumpMessages, and there is one on each side of
    // the quit.
    PostMessageA(Control(IdBitBtn1), BM_CLICK, 0, 0);
    PostQuitMessage(0);
    PostMessageA(Control(IdBitBtn1), BM_CLICK, 0, 0);
    // PostQuitMessage alone does not mark the window; the mark is set when PumpMessages meets the
    // quit.
    EXPECT_FALSE(form.QuitRequested());
    form.PumpMessages();
    EXPECT_EQ(clicks, 2) << "both clicks, the one after the quit too";
    EXPECT_TRUE(form.QuitRequested());
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "queue left empty";
    // Once marked, the prompt answers No without being shown.
    EXPECT_FALSE(form.ConfirmYesNo("Remove Patch?"));
}

TEST_F(MainWindowTest, ClickRunsTheHandlerUnlessTheButtonIsDisabled) {
    int clicks = 0;
    onClick = [&] { ++clicks; };
    // The click is sent, so the handler has finished when the call returns and no message loop is
    // needed.
    SendMessageA(Control(IdBitBtn1), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    form.SetPatchEnabled(false);
    SendMessageA(Control(IdBitBtn1), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1) << "disabled";
    form.SetPatchEnabled(true);
    // Enter on the focused button clicks it, as the dialog key arrives at the window.
    form.ShowCentred();
    SetFocus(Control(IdBitBtn1));
    PostMessageA(Control(IdBitBtn1), WM_KEYDOWN, VK_RETURN, 0);
    form.PumpMessages();
    EXPECT_EQ(clicks, 2) << "Enter";
}

TEST_F(MainWindowTest, ADoubleClickOnPatchIsTwoClicks) {
    form.ShowCentred();
    int clicks = 0;
    onClick = [&] { ++clicks; };
    // The mouse as the system delivers a quick double click: down, up, double-click, up.
    HWND button = Control(IdBitBtn1);
    // Client coordinates inside the 75 x 25 button. A release outside it would not count as a
    // click.
    const LPARAM at = MAKELPARAM(10, 10);
    PostMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(button, WM_LBUTTONUP, 0, at);
    // On the second press the system sends this message in place of WM_LBUTTONDOWN, so a button
    // that ignored it would lose the second click.
    PostMessageA(button, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(button, WM_LBUTTONUP, 0, at);
    form.PumpMessages();
    EXPECT_EQ(clicks, 2);

    form.SetPatchEnabled(false);
    // Disabling a window keeps the system from sending it the user's mouse input, but posted
    // messages still arrive, so the button itself has to ignore these.
    PostMessageA(button, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageA(button, WM_LBUTTONUP, 0, at);
    form.PumpMessages();
    EXPECT_EQ(clicks, 2) << "a disabled button takes no double click either";
}

TEST_F(MainWindowTest, EscInTheOutputPaneDoesNotCloseTheWindow) {
    form.ShowCentred();
    SetFocus(Control(IdMemo1));
    // Tab and Enter work here as in a dialog box, where Esc means cancel. The test pins that Esc
    // does not end the program.
    PostMessageA(Control(IdMemo1), WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageA(Control(IdMemo1), WM_KEYUP, VK_ESCAPE, 0);
    form.PumpMessages();
    EXPECT_FALSE(form.QuitRequested());
    EXPECT_TRUE(IsWindowVisible(form.Handle()));
}

TEST_F(MainWindowTest, CloseOnlyMarksTheProgramToEnd) {
    form.ShowCentred();
    // By default WM_CLOSE destroys the window. Here it must only set the mark, since a handler
    // that pumps messages while it works would otherwise go on with a window that is gone.
    PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
    form.PumpMessages();
    EXPECT_TRUE(form.QuitRequested());
    EXPECT_TRUE(IsWindow(form.Handle())) << "a running handler still has its window";
    form.RunMessageLoop(); // returns at once: the program is marked to end
}

TEST_F(MainWindowTest, AnErrorEscapingTheClickHandlerIsShownAndTheWindowCarriesOn) {
    form.ShowCentred();
    // The handler runs inside a window message, and an exception must not unwind through the
    // system's code that delivered it. It has to be caught within the window and shown in a box.
    onClick = [&] {
        form.SetStatus("before the failure");
        throw EFOpenError("C:\\x\\WinHelpViewer.pas", "Das System kann die Datei nicht finden");
    };
    std::string shown;
    std::wstring shownWide;
    SystemIcon icon = SystemIcon::None;
    // The answerer has to be waiting before the click, because the SendMessageA below does not
    // return until the box is closed.
    BoxAnswerer answer(QuillmendTitle, [&](HWND box) {
        shown = BoxText(box);
        // The text is also read as UTF-16, which shows that the byte F6 was turned into the right
        // character and not merely passed through.
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[512] = {};
            // The box has other children, such as its button, so the message is picked by a word
            // it contains.
            if (GetWindowTextW(child, text, 512) > 0 && wcsstr(text, L"Datei"))
                shownWide = text;
        }
        icon = BoxIcon(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(Control(IdBitBtn1), BM_CLICK, 0, 0);
    // Join comes before the captured values are read, as they are filled in while the box is up.
    ASSERT_NE(answer.Join(), nullptr) << "no box captioned \"" << QuillmendTitle << "\"";
    // The thrown error has no closing period; the display adds it because the message ends in "n",
    // which is above the period.
    EXPECT_EQ(shown, "Datei C:\\x\\WinHelpViewer.pas kann nicht ge\xF6"
                     "ffnet werden. Das System kann die Datei nicht finden.");
    EXPECT_TRUE(shownWide == L"Datei C:\\x\\WinHelpViewer.pas kann nicht ge\u00F6ffnet werden. Das "
                             L"System kann die Datei nicht finden.")
        << "read wide, the o-umlaut is U+00F6";
    EXPECT_EQ(icon, SystemIcon::Stop) << "the error display shows the stop icon";
    EXPECT_EQ(WindowText(Control(IdLabel1)), "before the failure") << "not undone";
    // The box opens in the middle of a click, so the mouse capture must have been given up, and
    // the window that a modal box disables must be enabled again.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(form.Handle()));
}

namespace {

// Reports a program without elevation and claims that the elevated copy started, so the yes branch
// runs without a real process or system prompt.
class AcceptingElevation : public ElevationServices {
  public:
    int starts = 0;
    ElevationState State() override { return ElevationState::NotElevated; }
    ElevatedStart StartElevatedCopy() override {
        ++starts;
        return ElevatedStart::Started;
    }
};

} // namespace

TEST_F(MainWindowTest, ElevationIsAskedWithTheProgramsOwnPrompt) {
    form.ShowCentred();
    AcceptingElevation elevation;
    std::string text, yes, no;
    LRESULT defaultId = 0;
    // As with the error box, this must exist before OfferElevation is called, which waits until
    // the prompt is answered.
    BoxAnswerer answer(PromptCaption, [&](HWND box) {
        text = WindowText(GetDlgItem(box, ConfirmMessageId));
        yes = WindowText(GetDlgItem(box, IDYES));
        no = WindowText(GetDlgItem(box, IDNO));
        // DM_GETDEFID returns the button's id in the low word and a marker in the high word, so
        // the whole value would not equal IDYES.
        defaultId = LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0));
        PostMessageA(box, WM_COMMAND, IDYES, 0);
    });
    EXPECT_TRUE(OfferElevation(AccessDeniedCode, elevation, form));
    ASSERT_NE(answer.Join(), nullptr) << "no prompt captioned Best\xE4tigen";
    // OfferElevation passes a lone CR; the CR LF seen here shows that the text went through the
    // prompt's line break conversion.
    EXPECT_EQ(text, "Quillmend may not write there without administrator rights.\r\nStart "
                    "Quillmend again as administrator?");
    EXPECT_EQ(yes, "&Ja");
    EXPECT_EQ(no, "&Nein");
    EXPECT_EQ(defaultId, IDYES);
    EXPECT_EQ(elevation.starts, 1);
}
