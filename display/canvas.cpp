#include "canvas.h"

#include <algorithm>
#include <cstring>

namespace torvimo {

namespace {

struct Span
{
    int begin;
    int end;
};

Span clampSpan(int begin, int end, int limit)
{
    return {std::max(begin, 0), std::min(end, limit)};
}

} // namespace

TCanvas::TCanvas(int width, int height)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
    , pixels_(static_cast<std::size_t>(width_) * height_, colors::clWhite)
{}

void TCanvas::FillRect(const TRect &rect)
{
    const Span xs = clampSpan(rect.Left, rect.Right, width_);
    const Span ys = clampSpan(rect.Top, rect.Bottom, height_);
    if (xs.begin >= xs.end || ys.begin >= ys.end)
        return;
    if (xs.begin == 0 && xs.end == width_) {
        std::fill(row(ys.begin), row(ys.end), Brush.Color);
        return;
    }
    for (int y = ys.begin; y < ys.end; ++y)
        std::fill(row(y) + xs.begin, row(y) + xs.end, Brush.Color);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // In 64 bits: a box may lie far outside the bitmap.
    const std::int64_t w = std::int64_t{right} - left;
    const std::int64_t h = std::int64_t{bottom} - top;
    if (w == 0 || h == 0)
        return;
    const std::int64_t sumX = std::int64_t{left} + right;
    const std::int64_t sumY = std::int64_t{top} + bottom;
    // Pixel (x, y) has its centre at (x + 0.5, y + 0.5); doubled, the test stays in integers:
    // ((2x + 1 - sumX) / w)^2 + ((2y + 1 - sumY) / h)^2 <= 1, multiplied out. Doubles hold
    // every product exactly for boxes below 8192 pixels a side, far beyond any ball.
    const double w2 = static_cast<double>(w) * static_cast<double>(w);
    const double h2 = static_cast<double>(h) * static_cast<double>(h);
    const auto inside = [&](std::int64_t x, std::int64_t y) {
        if (x < left || x >= right || y < top || y >= bottom)
            return false;
        const auto u = static_cast<double>(2 * x + 1 - sumX);
        const auto v = static_cast<double>(2 * y + 1 - sumY);
        return u * u * h2 + v * v * w2 <= w2 * h2;
    };

    const Span xs = clampSpan(left, right, width_);
    const Span ys = clampSpan(top, bottom, height_);
    const bool outlined = Pen.Color != Brush.Color;
    for (int y = ys.begin; y < ys.end; ++y) {
        TColor *line = row(y);
        for (int x = xs.begin; x < xs.end; ++x) {
            if (!inside(x, y))
                continue;
            const bool border = outlined && (!inside(x - 1, y) || !inside(x + 1, y) ||
                                             !inside(x, y - 1) || !inside(x, y + 1));
            line[x] = border ? Pen.Color : Brush.Color;
        }
    }
}

void TCanvas::CopyRect(const TRect &destRect, const TCanvas &source, const TRect &sourceRect)
{
    const int dw = destRect.Right - destRect.Left;
    const int dh = destRect.Bottom - destRect.Top;
    const int sw = sourceRect.Right - sourceRect.Left;
    const int sh = sourceRect.Bottom - sourceRect.Top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;

    if (dw == sw && dh == sh) {
        // One to one: clip to both bitmaps at once, then copy whole runs.
        const int ox = sourceRect.Left - destRect.Left;
        const int oy = sourceRect.Top - destRect.Top;
        const int x0 = std::max({destRect.Left, 0, -ox});
        const int x1 = std::min({destRect.Right, width_, source.width_ - ox});
        const int y0 = std::max({destRect.Top, 0, -oy});
        const int y1 = std::min({destRect.Bottom, height_, source.height_ - oy});
        if (x0 >= x1 || y0 >= y1)
            return;
        const std::size_t runBytes = static_cast<std::size_t>(x1 - x0) * sizeof(TColor);
        const TColor *from = source.bits() + static_cast<std::size_t>(y0 + oy) * source.width_;
        if (ox == 0 && x0 == 0 && x1 == width_ && width_ == source.width_) {
            std::memcpy(row(y0), from, runBytes * (y1 - y0));
            return;
        }
        for (int y = y0; y < y1; ++y, from += source.width_)
            std::memcpy(row(y) + x0, from + x0 + ox, runBytes);
        return;
    }

    const Span xs = clampSpan(destRect.Left, destRect.Right, width_);
    const Span ys = clampSpan(destRect.Top, destRect.Bottom, height_);
    for (int y = ys.begin; y < ys.end; ++y) {
        const std::int64_t sy = sourceRect.Top + std::int64_t{y - destRect.Top} * sh / dh;
        if (sy < 0 || sy >= source.height_)
            continue;
        for (int x = xs.begin; x < xs.end; ++x) {
            const std::int64_t sx = sourceRect.Left + std::int64_t{x - destRect.Left} * sw / dw;
            if (sx >= 0 && sx < source.width_)
                row(y)[x] = source.pixel(static_cast<int>(sx), static_cast<int>(sy));
        }
    }
}

} // namespace torvimo
