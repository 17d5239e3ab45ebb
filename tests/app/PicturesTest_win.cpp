// The pictures the window shows, looked at as drawn: the file list's marks and the Patch glyph,
// enabled and greyed. The window is created in the test's own process and draws into bitmaps of
// the test (WM_PRINTCLIENT, the path of its own painting); what each picture must look like is the
// colour rules of Pictures_win.h.

#include "Pictures_win.h"
#include "app/MainWindow_win.h"
#include "install/FormCreate.h"
#include "install/InstallServices_win.h"
#include "tools/harness/Files_win.h"
#include <gtest/gtest.h>

using namespace pictures;

namespace {

Colour ButtonFace() {
    return FromColorref(GetSysColor(COLOR_BTNFACE));
}

// The control's client area as it paints it, on a canvas of its size.
void PrintClient(HWND control, ColourCanvas& canvas) {
    SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()),
                 PRF_CLIENT | PRF_ERASEBKGND);
}

SIZE ClientSize(HWND control) {
    RECT r = {};
    GetClientRect(control, &r);
    return {r.right, r.bottom};
}

class PicturesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(form.Create(GetModuleHandleA(nullptr))); }
    MainWindow form;
};

} // namespace

TEST_F(PicturesTest, FileImagesAreNothingARedCrossAndAGreenTick) {
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(
        SendMessageA(form.Control(IdListView1), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(ImageList_GetImageCount(images), 3);

    // The four corners of a 16 x 16 image, 6 pixels square: a cross reaches into all four; a
    // tick, a short stroke down to the bottom and a long one up to the top right, leaves the top
    // left corner empty.
    const RECT topLeft = {0, 0, 6, 6}, topRight = {10, 0, 16, 6}, bottomLeft = {0, 10, 6, 16},
               bottomRight = {10, 10, 16, 16};
    struct {
        int index;
        Mark mark;
        std::vector<RECT> inked, empty;
    } cases[] = {
        {ImageBlank, Mark::None, {}, {{0, 0, 16, 16}}},
        {ImageMissing, Mark::Cross, {topLeft, topRight, bottomLeft, bottomRight}, {}},
        {ImageFound, Mark::Tick, {topRight, {0, 8, 16, 16}}, {topLeft}},
    };
    // On light, dark and the list's own background: what is not the picture is transparent.
    for (Colour background : {Colour{255, 255, 255}, Colour{0, 0, 0}, ButtonFace()}) {
        for (const auto& c : cases) {
            ColourCanvas canvas(16, 16, background);
            ASSERT_TRUE(canvas.Ok());
            ASSERT_TRUE(ImageList_Draw(images, c.index, canvas.Dc(), 0, 0, ILD_TRANSPARENT));
            const Ink ink = InkIn(canvas, background);
            const std::string context =
                "image " + std::to_string(c.index) + " on " + testing::PrintToString(background);
            EXPECT_EQ(MarkOf(ink), c.mark) << context << ": " << ink;
            EXPECT_EQ(ink.magenta, 0) << context << ": the transparent colour shows";
            if (c.mark == Mark::None) {
                EXPECT_EQ(ink.drawn, 0) << context << ": not fully transparent";
                continue;
            }
            EXPECT_GE(16 * 16 - ink.drawn, 16 * 16 / 2)
                << context << ": the background shows round the mark";
            const auto markPixels = [&](const RECT& part) {
                const Ink inPart = InkIn(canvas, part, background);
                return c.mark == Mark::Cross ? inPart.red : inPart.green;
            };
            for (const RECT& part : c.inked)
                EXPECT_GT(markPixels(part), 0) << context << ": nothing in " << RectText(part);
            for (const RECT& part : c.empty)
                EXPECT_EQ(markPixels(part), 0) << context << ": something in " << RectText(part);
        }
    }
}

TEST(FileListPictures, EachRowShowsTheTickForAPresentFileAndTheCrossForAMissingOne) {
    struct {
        const char* name;
        bool source, unit, compiler;
    } cases[] = {
        {"unit missing", true, false, true},
        {"only the unit there", false, true, false},
    };
    std::unique_ptr<InstallServices> services = MakeWin32InstallServices();
    for (const auto& c : cases) {
        TempFolder root("pictures");
        ASSERT_TRUE(root.Created());
        const struct {
            bool present;
            const char* folder;
            const char* name;
        } files[] = {{c.source, "source\\Win32\\vcl\\", "WinHelpViewer.pas"},
                     {c.unit, "lib\\", "WinHelpViewer.dcu"},
                     {c.compiler, "bin\\", "dcc32.exe"}};
        for (const auto& file : files) {
            if (!file.present)
                continue;
            ASSERT_TRUE(MakeFolders(root / file.folder));
            ASSERT_TRUE(WriteBytes(root / file.folder + file.name, "x"));
        }
        MainWindow form;
        ASSERT_TRUE(form.Create(GetModuleHandleA(nullptr)));
        InstallPaths paths;
        LookUpInstallation(form, *services, root.Path(), paths);
        ASSERT_EQ(form.FileEntryCount(), 3) << c.name;

        HWND list = form.Control(IdListView1);
        const SIZE size = ClientSize(list);
        ColourCanvas canvas(size.cx, size.cy, ButtonFace());
        ASSERT_TRUE(canvas.Ok());
        PrintClient(list, canvas);
        for (int i = 0; i < 3; ++i) {
            RECT icon = {};
            icon.left = LVIR_ICON;
            ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&icon)));
            const Ink ink = InkIn(canvas, icon, ButtonFace());
            EXPECT_EQ(MarkOf(ink), files[i].present ? Mark::Tick : Mark::Cross)
                << c.name << ", row " << i << " (" << files[i].name << "): " << ink;
            EXPECT_EQ(ink.magenta, 0) << c.name << ", row " << i;
        }
    }
}

TEST_F(PicturesTest, PatchGlyphIsInColourWhenEnabledAndOnlyGreyWhenDisabled) {
    HWND button = form.Control(IdBitBtn1);
    const SIZE size = ClientSize(button);
    // The window font as designed: Tahoma, 8 points at 96 dpi.
    const RECT square = GlyphSquare(size, Tahoma(-11).Drawn("Patch").cx);
    for (bool enabled : {true, false, true}) {
        form.SetPatchEnabled(enabled);
        ColourCanvas canvas(size.cx, size.cy, Colour{255, 0, 255});
        ASSERT_TRUE(canvas.Ok());
        PrintClient(button, canvas);
        const Ink whole = InkIn(canvas, ButtonFace());
        const Ink glyph = InkIn(canvas, square, ButtonFace());
        const std::string context = enabled ? "enabled" : "disabled";
        EXPECT_EQ(whole.magenta, 0) << context << ": the transparent colour shows";
        if (enabled) {
            // A gold badge round a blue disc, where the glyph goes and nowhere else.
            EXPECT_GE(glyph.gold, 20) << context << ": " << glyph;
            EXPECT_GE(glyph.blue, 20) << context << ": " << glyph;
            EXPECT_TRUE(WithinAPixel(whole.colouredBox, square))
                << context << ": coloured pixels in " << RectText(whole.colouredBox)
                << ", glyph at " << RectText(square);
        } else {
            EXPECT_EQ(whole.notGrey, 0) << context << ": " << whole;
            EXPECT_GE(glyph.drawn, 20) << context << ": no greyed glyph drawn, " << glyph;
        }
    }
}
