#pragma once
// A 32-bit top-down bitmap with a memory DC of its own: what a test draws into, or copies the
// screen into, to read back pixel by pixel.

#include <windows.h>

#include <cstdint>
#include <vector>

class Canvas {
  public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                                   nullptr, 0);
        if (bitmap_)
            old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        if (bitmap_) {
            SelectObject(dc_, old_);
            DeleteObject(bitmap_);
        }
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool Ok() const { return bitmap_ != nullptr; }
    HDC Dc() const { return dc_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Fill(COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all = {0, 0, width_, height_};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    // One pixel as 0x00RRGGBB.
    std::uint32_t Pixel(int x, int y) const {
        GdiFlush();
        return bits_[y * width_ + x] & 0x00FFFFFF;
    }
    // Every pixel as 0x00RRGGBB, row by row from the top.
    std::vector<std::uint32_t> Read() const {
        GdiFlush();
        std::vector<std::uint32_t> pixels(bits_,
                                          bits_ + static_cast<std::size_t>(width_) * height_);
        for (auto& pixel : pixels)
            pixel &= 0x00FFFFFF;
        return pixels;
    }
    // What the screen shows in that rectangle (screen coordinates), as a person sees it.
    bool CopyFromScreen(const RECT& where) {
        HDC screen = GetDC(nullptr);
        const BOOL copied =
            BitBlt(dc_, 0, 0, width_, height_, screen, where.left, where.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        return copied != FALSE;
    }

  private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* bits_ = nullptr;
};
