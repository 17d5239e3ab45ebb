#include "app/Layout.h"

int MulDivRound(int a, int b, int c) {
    long long product = static_cast<long long>(a) * b;
    long long half = c / 2;
    long long result = product >= 0 ? (product + half) / c : -((-product + half) / c);
    return static_cast<int>(result);
}

int ScaledFontHeight(int designHeight, int dpi) {
    return MulDivRound(designHeight, dpi, DesignDpi);
}

ControlRect ScaleRect(const ControlRect& rect, int textHeight) {
    int left = MulDivRound(rect.left, textHeight, DesignTextHeight);
    int top = MulDivRound(rect.top, textHeight, DesignTextHeight);
    int right = MulDivRound(rect.left + rect.width, textHeight, DesignTextHeight);
    int bottom = MulDivRound(rect.top + rect.height, textHeight, DesignTextHeight);
    return {left, top, right - left, bottom - top};
}

GlyphPlacement PlaceGlyphAndText(int buttonWidth, int glyphWidth, int spacing, int textWidth) {
    int total = glyphWidth + spacing + textWidth;
    int glyphLeft = (buttonWidth - total) / 2;
    return {glyphLeft, glyphLeft + glyphWidth + spacing};
}
