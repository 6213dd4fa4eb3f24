// A drawing surface with no toolkit behind it: a 32-bit pixel buffer and the few canvas
// operations the playfield needs, so that frames can be checked pixel by pixel.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace torvimo {

// 0xAARRGGBB with opaque alpha: the layout an RGB32 screen image reads without conversion.
using TColor = std::uint32_t;

namespace colors {
constexpr TColor clBlack = 0xFF000000;
constexpr TColor clRed = 0xFFFF0000;
constexpr TColor clLime = 0xFF00FF00;
constexpr TColor clWhite = 0xFFFFFFFF;
} // namespace colors

// Right and bottom edges are exclusive.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    friend bool operator==(const TRect &, const TRect &) = default;
};

struct TPen
{
    TColor Color = colors::clBlack;
};

struct TBrush
{
    TColor Color = colors::clWhite;
};

class TCanvas
{
public:
    // A white bitmap of the given size; sizes below 0 count as 0.
    TCanvas(int width, int height);

    TPen Pen;
    TBrush Brush;

    int width() const { return width_; }
    int height() const { return height_; }
    // The whole bitmap: drawing is clipped to it.
    TRect ClipRect() const { return {0, 0, width_, height_}; }

    TColor pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const TColor *bits() const { return pixels_.data(); }

    // Fills with the brush.
    void FillRect(const TRect &rect);
    // The ellipse inscribed in the box: a pixel belongs to it when its centre lies inside.
    // The border pixels take the pen colour and the inside the brush colour.
    void Ellipse(int left, int top, int right, int bottom);
    // Copies source's sourceRect onto destRect of this canvas, stretching by nearest pixel
    // where the two sizes differ.
    void CopyRect(const TRect &destRect, const TCanvas &source, const TRect &sourceRect);

private:
    // The columns of each row of an ellipse, counted from the left edge of its box, depend
    // only on the box's size. They are kept for the last size drawn, up to this height, so
    // that drawing the same ball again needs no square roots.
    static constexpr int MaxShapeRows = 64;
    struct EllipseShape
    {
        std::int64_t width = 0;
        std::int64_t height = 0;
        std::array<std::pair<std::int64_t, std::int64_t>, MaxShapeRows> rows{};
    };

    TColor *row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }

    int width_;
    int height_;
    std::vector<TColor> pixels_;
    EllipseShape shape_;
};

} // namespace torvimo
