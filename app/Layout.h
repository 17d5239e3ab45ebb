#pragma once
// The main window's arrangement as designed (96 dots per inch, text height 13) and its scaling.

struct ControlRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ControlRect&, const ControlRect&) = default;
};

inline constexpr int DesignDpi = 96;
inline constexpr int DesignTextHeight = 13;
inline constexpr int DesignFontHeight = -11; // Tahoma, 8 points at 96 dpi

inline constexpr ControlRect GroupBox1Rect{0, 0, 425, 241};
inline constexpr ControlRect Label1Rect{8, 96, 12, 13};
inline constexpr ControlRect BitBtn1Rect{336, 208, 75, 25};
inline constexpr ControlRect Panel1Rect{8, 16, 409, 73};
inline constexpr ControlRect Memo1Rect{8, 120, 409, 81};

inline constexpr int GlyphSize = 16;
inline constexpr int GlyphSpacing = 4;

// a * b / c rounded half away from zero, as the Windows MulDiv does (c > 0).
int MulDivRound(int a, int b, int c);

// The font height at a screen density.
int ScaledFontHeight(int designHeight, int dpi);

// Positions and sizes follow the ratio of the measured text height to the designed 13. Edges are
// scaled, not sizes, so controls that touch as designed still touch.
ControlRect ScaleRect(const ControlRect& rect, int textHeight);

// Where a glyph and a caption side by side, centred together, go on a button of the given width.
struct GlyphPlacement {
    int glyphLeft;
    int textLeft;
};
GlyphPlacement PlaceGlyphAndText(int buttonWidth, int glyphWidth, int spacing, int textWidth);
