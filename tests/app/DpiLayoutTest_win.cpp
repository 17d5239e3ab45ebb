// quillmend.exe at the screen densities a user can choose (100, 125 and 150 per cent): the size of
// its window, where each control lies, the fonts it shows its texts in and the pictures on the
// screen, all read from outside the program. Wine gives a program the density that
// HKCU\Control Panel\Desktop LogPixels holds when the program starts: each case sets it, starts
// the program, measures it and puts the value back. Every program started meanwhile in the prefix
// gets that density too, so these cases run alone (RUN_SERIAL in CMakeLists.txt).

#include "Pictures_win.h"
#include "app/ControlIds.h"
#include "tools/drive/ProgramDriver_win.h"
#include "tools/harness/SampleInstallation_win.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <optional>

using namespace pictures;

namespace {

struct Box {
    int left, top, width, height;
    friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "{" << b.left << ", " << b.top << ", " << b.width << " x " << b.height << "}";
}

// The window at one density, by the layout rules: the window font is Tahoma at -11 scaled by
// dpi / 96 (rounded half away from zero); every designed edge (at 96 dpi, a text height of 13) is
// scaled by the text height of that font over 13 and rounded, and sizes are the distances between
// the scaled edges; the client area is the group box's; the status line sits at its scaled place,
// one line of text high. Worked out here by hand, e.g. at 120 dpi (text height 17) the Patch
// button's left edge 336 * 17 / 13 = 439.4, top 208 * 17 / 13 = 272, right 411 * 17 / 13 = 537.46
// and bottom 233 * 17 / 13 = 304.7 give {439, 272, 98 x 33}.
struct Density {
    const char* name;
    DWORD dpi;
    int fontHeight;
    int textHeight; // of a line of Tahoma at fontHeight
    SIZE client;
    POINT label;
    Box button, panel, list, memo;
};
std::ostream& operator<<(std::ostream& out, const Density& d) {
    return out << d.dpi << " dpi";
}

// clang-format off
const Density Densities[] = {
    // name      dpi  font text  client      label      Patch                panel               list               output pane
    {"at96dpi",   96, -11, 13, {425, 241}, {8, 96},   {336, 208, 75, 25},  {8, 16, 409, 73},   {0, 0, 409, 73},   {8, 120, 409, 81}},
    {"at120dpi", 120, -14, 17, {556, 315}, {10, 126}, {439, 272, 98, 33},  {10, 21, 535, 95},  {0, 0, 535, 95},   {10, 157, 535, 106}},
    {"at144dpi", 144, -17, 21, {687, 389}, {13, 155}, {543, 336, 121, 40}, {13, 26, 661, 118}, {0, 0, 661, 118}, {13, 194, 661, 131}},
};
// clang-format on

constexpr const char* DesktopKey = "Control Panel\\Desktop";

// LogPixels as it is now; nullopt when it is not there (Wine then takes 96).
std::optional<DWORD> ReadLogPixels() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, DesktopKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG read =
        RegQueryValueExA(key, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

// The density of the programs started while it lives; what was there before comes back at the
// end of its scope, however the case ends.
class ScreenDensity {
  public:
    explicit ScreenDensity(DWORD dpi) : before_(ReadLogPixels()) {
        const LONG written = Write(dpi);
        if (written != ERROR_SUCCESS)
            failure_ = "cannot write LogPixels: error " + std::to_string(written);
    }
    ~ScreenDensity() {
        if (before_) {
            Write(*before_);
            return;
        }
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, DesktopKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueA(key, "LogPixels");
            RegCloseKey(key);
        }
    }
    ScreenDensity(const ScreenDensity&) = delete;
    ScreenDensity& operator=(const ScreenDensity&) = delete;
    const std::string& Failure() const { return failure_; }

  private:
    static LONG Write(DWORD dpi) {
        HKEY key = nullptr;
        LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, DesktopKey, 0, nullptr, 0, KEY_SET_VALUE,
                                      nullptr, &key, nullptr);
        if (result != ERROR_SUCCESS)
            return result;
        result = RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dpi),
                                sizeof dpi);
        RegCloseKey(key);
        return result;
    }
    std::optional<DWORD> before_;
    std::string failure_;
};

// A control's rectangle in its parent's client coordinates, read from outside its process.
Box BoxInParent(HWND control) {
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

RECT ScreenRect(HWND control) {
    RECT r = {};
    GetClientRect(control, &r);
    MapWindowPoints(control, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LRESULT Ask(HWND control, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(control, message, wParam, lParam, SMTO_NORMAL, WindowReadCeilingMs,
                        &result);
    return static_cast<LRESULT>(result);
}

// The row height of a list view like the program's (list style, 16 x 16 images) in this font,
// made in the test's own process: the platform's answer for the font the rules give.
int ReferenceListRowHeight(const Tahoma& font) {
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_POPUP | LVS_LIST, 0, 0, 300, 100, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 0);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(font.Font()), FALSE);
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<char*>("dcc32.exe");
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    const int height = HIWORD(SendMessageA(list, LVM_GETITEMSPACING, TRUE, 0));
    DestroyWindow(list);
    ImageList_Destroy(images);
    return height;
}

class ProgramAtDensity : public ::testing::TestWithParam<Density> {};

void CheckGeometry(HWND main, const Density& d) {
    RECT client = {};
    GetClientRect(main, &client);
    EXPECT_EQ(client.right, d.client.cx) << "client width";
    EXPECT_EQ(client.bottom, d.client.cy) << "client height";
    struct {
        MainControlId id;
        HWND control;
        Box expected;
    } cases[] = {
        {IdGroupBox1, GetDlgItem(main, IdGroupBox1), {0, 0, d.client.cx, d.client.cy}},
        {IdBitBtn1, GetDlgItem(main, IdBitBtn1), d.button},
        {IdPanel1, GetDlgItem(main, IdPanel1), d.panel},
        {IdListView1, GetDlgItem(GetDlgItem(main, IdPanel1), IdListView1), d.list},
        {IdMemo1, GetDlgItem(main, IdMemo1), d.memo},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.control, nullptr) << "control " << c.id;
        EXPECT_EQ(BoxInParent(c.control), c.expected) << "control " << c.id;
    }
}

// The fonts, through what each control shows of them: WM_GETFONT's handle means nothing in
// another process.
void CheckFonts(HWND main, const Density& d) {
    Tahoma font(d.fontHeight);
    ASSERT_EQ(font.LineHeight(), d.textHeight)
        << "Tahoma at " << d.fontHeight << " on this system: the table's text height is wrong";

    // The status line sizes itself to its text, in the window font.
    HWND label = GetDlgItem(main, IdLabel1);
    const std::string status = WindowText(label);
    EXPECT_EQ(status, "Ready (all files found)");
    const SIZE drawn = font.Drawn(status);
    EXPECT_EQ(BoxInParent(label), (Box{d.label.x, d.label.y, drawn.cx, d.textHeight}))
        << "status line \"" << status << "\"";

    // The output pane's lines are one text height apart and its characters advance as Tahoma's.
    HWND memo = GetDlgItem(main, IdMemo1);
    const std::string line = "WinHelpViewer.pas(12) Hint";
    const std::string text = line + "\r\nx";
    ASSERT_TRUE(Ask(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())));
    const LRESULT first = Ask(memo, EM_POSFROMCHAR, 0);
    const LRESULT end = Ask(memo, EM_POSFROMCHAR, line.size());
    const LRESULT second = Ask(memo, EM_POSFROMCHAR, line.size() + 2);
    EXPECT_EQ(static_cast<short>(LOWORD(end)) - static_cast<short>(LOWORD(first)),
              font.Advance(line))
        << "output pane: width of \"" << line << "\"";
    EXPECT_EQ(static_cast<short>(HIWORD(second)) - static_cast<short>(HIWORD(first)), d.textHeight)
        << "output pane: line height";
    Ask(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));

    // The file list's rows are as high as a list view's in that font.
    HWND list = GetDlgItem(GetDlgItem(main, IdPanel1), IdListView1);
    EXPECT_EQ(HIWORD(Ask(list, LVM_GETITEMSPACING, TRUE)), ReferenceListRowHeight(font))
        << "file list: row height";
}

RECT Moved(RECT r, int dx, int dy) {
    OffsetRect(&r, dx, dy);
    return r;
}

// What the screen shows: the status line's text, the marks, the glyph and the caption of Patch,
// each read back from the screen and set against the same drawn here in the font the rules give.
// The glyph keeps its 16 x 16 pixels at every density; it and the caption are centred together
// on the button, 4 pixels apart.
void CheckScreen(HWND main, const Density& d) {
    const Colour face = FromColorref(GetSysColor(COLOR_BTNFACE));
    HWND label = GetDlgItem(main, IdLabel1);
    HWND list = GetDlgItem(GetDlgItem(main, IdPanel1), IdListView1);
    HWND button = GetDlgItem(main, IdBitBtn1);
    const RECT statusArea = ScreenRect(label);
    ColourCanvas status(statusArea.right - statusArea.left, statusArea.bottom - statusArea.top,
                        face);
    ColourCanvas rows(d.list.width, d.list.height, Colour{255, 0, 255});
    ColourCanvas patch(d.button.width, d.button.height, Colour{255, 0, 255});
    ASSERT_TRUE(status.Ok() && rows.Ok() && patch.Ok());
    // The window is on the screen once the list's background and the button's face show.
    const auto onScreen = [&] {
        return status.CopyFromScreen(statusArea) && rows.CopyFromScreen(ScreenRect(list)) &&
               patch.CopyFromScreen(ScreenRect(button)) &&
               rows.At(rows.Width() - 1, rows.Height() - 1) == face &&
               patch.At(patch.Width() / 2, 2) == face;
    };
    ASSERT_TRUE(WaitFor(onScreen)) << "the window was not drawn on the screen";
    const Tahoma font(d.fontHeight);

    const std::string statusText = WindowText(label);
    EXPECT_EQ(RectText(InkIn(status, face).darkBox),
              RectText(font.InkBox(statusText, face, status.Width())))
        << "status line \"" << statusText << "\" as drawn";

    const int pitch = HIWORD(Ask(list, LVM_GETITEMSPACING, TRUE));
    ASSERT_GT(pitch, 0);
    for (int row = 0; row < 3; ++row) {
        const Ink ink = InkIn(rows, {0, row * pitch, rows.Width(), (row + 1) * pitch}, face);
        EXPECT_EQ(MarkOf(ink), Mark::Tick) << "row " << row << ": " << ink;
    }

    const SIZE caption = font.Drawn("Patch");
    const RECT square = GlyphSquare({d.button.width, d.button.height}, caption.cx);
    const Ink glyph = InkIn(patch, face);
    EXPECT_GE(glyph.gold, 20) << glyph;
    EXPECT_GE(glyph.blue, 20) << glyph;
    EXPECT_EQ(glyph.magenta, 0) << glyph;
    EXPECT_TRUE(WithinAPixel(glyph.colouredBox, square))
        << "glyph's coloured pixels in " << RectText(glyph.colouredBox) << ", the glyph goes in "
        << RectText(square);

    // The caption right of the glyph, inside the focus rectangle (4 pixels in) and the frame.
    const RECT captionArea = {square.right + 1, 5, d.button.width - 5, d.button.height - 5};
    const RECT shown = InkIn(patch, captionArea, face).darkBox;
    const RECT expected = Moved(font.InkBox("Patch", face, 2 * caption.cx), square.right + 4,
                                (d.button.height - caption.cy) / 2);
    const std::string captionSeen =
        "caption as drawn " + RectText(shown) + ", in the window font " + RectText(expected);
    EXPECT_EQ(shown.right - shown.left, expected.right - expected.left) << captionSeen;
    EXPECT_EQ(shown.bottom - shown.top, expected.bottom - expected.top) << captionSeen;
    EXPECT_LE(std::abs(shown.left - expected.left), 1) << captionSeen;
    EXPECT_LE(std::abs(shown.top - expected.top), 1) << captionSeen;
}

} // namespace

TEST_P(ProgramAtDensity, LaysOutItsWindowByTheTextHeightOfItsFont) {
    const Density& d = GetParam();
    const std::optional<DWORD> before = ReadLogPixels();
    ASSERT_TRUE(!before || *before == 96) << "the prefix was left at " << *before << " dpi";
    {
        ScreenDensity density(d.dpi);
        ASSERT_EQ(density.Failure(), "");
        SampleInstallation install;
        ASSERT_TRUE(install.Ok());
        install.PointRegistryHere();
        ProgramDriver program(install.Program(), install.WorkFolder());
        ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
        HWND main = program.Main();
        CheckGeometry(main, d);
        CheckFonts(main, d);
        CheckScreen(main, d);
        EXPECT_EQ(program.Close(), 0u) << "exit code";
    }
    EXPECT_EQ(ReadLogPixels(), before) << "the density was not put back";
}

INSTANTIATE_TEST_SUITE_P(Densities, ProgramAtDensity, ::testing::ValuesIn(Densities),
                         [](const ::testing::TestParamInfo<Density>& info) {
                             return std::string(info.param.name);
                         });
