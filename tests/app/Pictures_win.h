#pragma once
// Looking at what the window draws, pixel by pixel: a canvas to draw or copy into, the colours a
// person tells the pictures apart by, and the window font made here to set texts against. The
// rules are written here by hand from what each picture is meant to be (a red cross, a green tick,
// a gold badge round a blue disc) and never read from the program's picture files, so a blank,
// swapped or recoloured picture fails them.

#include "tools/harness/Canvas_win.h"

#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace pictures {

struct Colour {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const Colour& c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// A rectangle as a failed check shows it.
inline std::string RectText(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + " .. " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

inline Colour FromColorref(COLORREF c) {
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

inline bool IsRed(Colour c) {
    return c.r > 150 && c.g < 100 && c.b < 100;
}
inline bool IsGreen(Colour c) {
    return c.g > 100 && c.r < 80 && c.b < 80;
}
// The badge's gold and its darker rim: much red, some green, hardly any blue.
inline bool IsGold(Colour c) {
    return c.r > 120 && c.g > 80 && c.b < 60 && c.r > c.g;
}
// The disc: blue well above red and green.
inline bool IsBlue(Colour c) {
    return c.b > 120 && c.r < 100 && c.g < 100;
}
// The pictures' transparent key; a pixel of it on the screen is a mask that did not work.
inline bool IsMagenta(Colour c) {
    return c.r > 200 && c.b > 200 && c.g < 100;
}
// Text in the system's black, as the window draws its captions.
inline bool IsDark(Colour c) {
    return c.r < 100 && c.g < 100 && c.b < 100;
}
// What a greyed picture may hold: channels within a few steps of each other.
inline bool IsGrey(Colour c) {
    const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
    return high - low <= 16;
}

// The harness's canvas, filled with a colour to draw on, read back as Colours.
class ColourCanvas : public ::Canvas {
  public:
    ColourCanvas(int width, int height, Colour fill) : ::Canvas(width, height) {
        if (Ok())
            Fill(RGB(fill.r, fill.g, fill.b));
    }
    Colour At(int x, int y) const {
        const std::uint32_t p = Pixel(x, y);
        return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }
};

// How many pixels of a part of a canvas fall under each rule, and where the coloured ones lie.
struct Ink {
    int red = 0, green = 0, gold = 0, blue = 0, magenta = 0, notGrey = 0;
    // Pixels that differ from the background the part was drawn on.
    int drawn = 0;
    // The boxes round the gold and blue pixels and round the dark ones; empty (right <= left)
    // when there are none.
    RECT colouredBox = {0, 0, 0, 0};
    RECT darkBox = {0, 0, 0, 0};
};
inline void Include(RECT& box, int x, int y) {
    box.left = std::min<LONG>(box.left, x);
    box.top = std::min<LONG>(box.top, y);
    box.right = std::max<LONG>(box.right, x + 1);
    box.bottom = std::max<LONG>(box.bottom, y + 1);
}
inline Ink InkIn(const ColourCanvas& canvas, RECT part, Colour background) {
    Ink ink;
    ink.colouredBox = {part.right, part.bottom, part.left, part.top};
    ink.darkBox = ink.colouredBox;
    for (int y = std::max<int>(part.top, 0); y < std::min<int>(part.bottom, canvas.Height()); ++y) {
        for (int x = std::max<int>(part.left, 0); x < std::min<int>(part.right, canvas.Width());
             ++x) {
            const Colour c = canvas.At(x, y);
            ink.red += IsRed(c);
            ink.green += IsGreen(c);
            ink.magenta += IsMagenta(c);
            ink.notGrey += !IsGrey(c);
            ink.drawn += !(c == background);
            if (IsGold(c) || IsBlue(c)) {
                ink.gold += IsGold(c);
                ink.blue += IsBlue(c);
                Include(ink.colouredBox, x, y);
            }
            if (IsDark(c))
                Include(ink.darkBox, x, y);
        }
    }
    return ink;
}
inline Ink InkIn(const ColourCanvas& canvas, Colour background) {
    return InkIn(canvas, {0, 0, canvas.Width(), canvas.Height()}, background);
}
inline std::ostream& operator<<(std::ostream& out, const Ink& ink) {
    return out << "red " << ink.red << ", green " << ink.green << ", gold " << ink.gold << ", blue "
               << ink.blue << ", magenta " << ink.magenta << ", not grey " << ink.notGrey
               << ", drawn " << ink.drawn;
}

// A file list mark as a person reads it. A tick is green with no red in it, a cross red with no
// green; a handful of pixels is not a mark (a stray pixel of text smoothing is not).
enum class Mark { None, Tick, Cross, Unclear };
inline Mark MarkOf(const Ink& ink) {
    constexpr int enough = 12;
    if (ink.green >= enough && ink.red == 0)
        return Mark::Tick;
    if (ink.red >= enough && ink.green == 0)
        return Mark::Cross;
    if (ink.red == 0 && ink.green == 0)
        return Mark::None;
    return Mark::Unclear;
}
inline const char* MarkName(Mark mark) {
    switch (mark) {
    case Mark::None:
        return "no mark";
    case Mark::Tick:
        return "green tick";
    case Mark::Cross:
        return "red cross";
    case Mark::Unclear:
        return "red and green";
    }
    return "?";
}
inline void PrintTo(Mark mark, std::ostream* out) {
    *out << MarkName(mark);
}

// A Tahoma of this height, made here, for the platform's own measure of texts in it.
class Tahoma {
  public:
    explicit Tahoma(int height)
        : font_(CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, "Tahoma")),
          dc_(CreateCompatibleDC(nullptr)), old_(SelectObject(dc_, font_)) {}
    ~Tahoma() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(font_);
    }
    Tahoma(const Tahoma&) = delete;
    Tahoma& operator=(const Tahoma&) = delete;
    HFONT Font() const { return font_; }
    int LineHeight() const {
        TEXTMETRICA metrics = {};
        GetTextMetricsA(dc_, &metrics);
        return metrics.tmHeight;
    }
    // As a label measures its text (DrawText), and as an edit control advances its caret.
    SIZE Drawn(const std::string& text) const {
        RECT r = {0, 0, 0, 0};
        DrawTextA(dc_, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        return {r.right, r.bottom};
    }
    int Advance(const std::string& text) const {
        SIZE size = {};
        GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    // Where the dark pixels of the text lie when it is drawn at 0, 0 in the system's black, on a
    // canvas of this width (cut off there, as a control cuts off what does not fit).
    RECT InkBox(const std::string& text, Colour background, int width) const {
        ColourCanvas canvas(width, Drawn(text).cy, background);
        HGDIOBJ old = SelectObject(canvas.Dc(), font_);
        SetBkMode(canvas.Dc(), TRANSPARENT);
        SetTextColor(canvas.Dc(), RGB(0, 0, 0));
        RECT r = {0, 0, canvas.Width(), canvas.Height()};
        DrawTextA(canvas.Dc(), text.c_str(), static_cast<int>(text.size()), &r,
                  DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(canvas.Dc(), old);
        return InkIn(canvas, background).darkBox;
    }

  private:
    HFONT font_;
    HDC dc_;
    HGDIOBJ old_;
};

// Where a 16 x 16 glyph goes when it and a caption of this width, 4 pixels apart, are centred
// together on a button of this size: the free width split evenly, the free height too.
inline RECT GlyphSquare(SIZE button, int captionWidth) {
    const int left = (button.cx - (16 + 4 + captionWidth)) / 2;
    const int top = (button.cy - 16) / 2;
    return {left, top, left + 16, top + 16};
}

// Inside, or over the edge by at most a pixel: a free space of an odd size cannot split evenly.
inline bool WithinAPixel(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left - 1 && inner.top >= outer.top - 1 &&
           inner.right <= outer.right + 1 && inner.bottom <= outer.bottom + 1;
}

} // namespace pictures
