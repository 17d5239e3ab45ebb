/*
 * Checks the layout arithmetic without a window: rounding, the font height for a density, the
 * scaling of designed rectangles by text height over 13, and the placing of glyph and caption on a
 * button. The steps build on each other, as the density gives the font height, the font gives a
 * text height, and that scales the rectangles.
 */
#include "app/Layout.h"
#include <gtest/gtest.h>
#include <ostream>

std::ostream& operator<<(std::ostream& out, const ControlRect& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << "}";
}

TEST(Layout, MulDivRoundsHalfAwayFromZero) {
    struct {
        int a, b, c, expected;
    } cases[] = {
        {-11, 144, 96, -17}, {-11, 120, 96, -14}, {11, 144, 96, 17}, {-11, 96, 96, -11},
        {5, 1, 2, 3},        {-5, 1, 2, -3},      {4, 1, 3, 1},      {0, 7, 3, 0},
    };
    // -11 * 144 / 96 is -16.5 and becomes -17, where plain integer division would give -16; 4 / 3
    // stays 1.
    for (const auto& c : cases)
        EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(Layout, FontHeightFollowsTheDensity) {
    struct {
        int dpi, expected;
    } cases[] = {{96, -11}, {120, -14}, {144, -17}, {192, -22}};
    // At 120 dpi -11 * 120 / 96 = -13.75 gives -14. The sign has to survive, as a negative height
    // asks Windows for a character height and a positive one for a cell height.
    for (const auto& c : cases)
        EXPECT_EQ(ScaledFontHeight(DesignFontHeight, c.dpi), c.expected) << "dpi " << c.dpi;
}

TEST(Layout, RectsScaleByTextHeightOverThirteen) {
    struct {
        ControlRect designed;
        int textHeight;
        ControlRect expected;
    } cases[] = {
        {GroupBox1Rect, 13, {0, 0, 425, 241}},
        {BitBtn1Rect, 13, {336, 208, 75, 25}},
        {Memo1Rect, 13, {8, 120, 409, 81}},
        {GroupBox1Rect, 26, {0, 0, 850, 482}},
        {BitBtn1Rect, 26, {672, 416, 150, 50}},
        // 20/13: edges, not sizes, are rounded, so right and bottom stay inside the group box.
        {GroupBox1Rect, 20, {0, 0, 654, 371}},
        {Panel1Rect, 20, {12, 25, 630, 112}},
        {BitBtn1Rect, 20, {517, 320, 115, 38}},
    };
    // The panel at text height 20 shows the difference: its edges 8 and 417 become 12.3 and 641.5,
    // rounded 12 and 642, so it is 630 wide; scaling the width 409 by itself would give 629.
    for (const auto& c : cases) {
        EXPECT_EQ(ScaleRect(c.designed, c.textHeight), c.expected)
            << c.designed << " at text height " << c.textHeight;
    }
}

TEST(Layout, ScaledControlsStayInsideTheGroupBox) {
    for (int textHeight : {13, 15, 16, 17, 20, 21, 26, 33}) {
        // The group box starts at 0, 0, so its width and height are also its right and bottom
        // edges.
        ControlRect frame = ScaleRect(GroupBox1Rect, textHeight);
        for (ControlRect designed : {Label1Rect, BitBtn1Rect, Panel1Rect, Memo1Rect}) {
            ControlRect r = ScaleRect(designed, textHeight);
            EXPECT_LE(r.left + r.width, frame.width) << designed << " at " << textHeight;
            EXPECT_LE(r.top + r.height, frame.height) << designed << " at " << textHeight;
        }
    }
}

TEST(Layout, GlyphAndCaptionAreCentredTogether) {
    struct {
        int buttonWidth, textWidth;
        GlyphPlacement expected;
    } cases[] = {
        {75, 27, {14, 34}},  // 16 + 4 + 27 = 47 wide, 14 free on each side
        {75, 28, {13, 33}},  // an odd remainder goes to the right
        {40, 40, {-10, 10}}, // too narrow: both overhang evenly
    };
    // For 75 and 28 the pair is 16 + 4 + 28 = 48 wide and leaves 27: 13 on the left, 14 on the
    // right. For 40 and 40 it is 60 wide, so it starts at -10.
    for (const auto& c : cases) {
        GlyphPlacement got = PlaceGlyphAndText(c.buttonWidth, GlyphSize, GlyphSpacing, c.textWidth);
        EXPECT_EQ(got.glyphLeft, c.expected.glyphLeft)
            << "width " << c.buttonWidth << "/" << c.textWidth;
        EXPECT_EQ(got.textLeft, c.expected.textLeft)
            << "width " << c.buttonWidth << "/" << c.textWidth;
    }
}
