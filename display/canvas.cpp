#include "canvas.h"

#include <algorithm>
#include <cmath>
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

// Fills a run of pixels. A short seed is stored pixel by pixel and then doubled by block
// copies, which run at the speed of the machine's copy: a plain store loop is several times
// slower, and the C library's 32-bit fill bypasses the cache that the frame's copy then reads.
void fillRun(TColor *first, std::size_t count, TColor color)
{
    const std::size_t seed = std::min<std::size_t>(count, 64);
    std::fill_n(first, seed, color);
    for (std::size_t done = seed; done < count;) {
        const std::size_t block = std::min(done, count - done);
        std::memcpy(first + done, first, block * sizeof(TColor));
        done += block;
    }
}

std::int64_t floorHalf(std::int64_t a)
{
    return (a - (a & 1)) / 2;
}

std::int64_t isqrt(std::int64_t n)
{
    auto r = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n)
        --r;
    while ((r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// The rows of an ellipse inscribed in a box. Pixel (x, y) belongs to it when its centre
// (x + 0.5, y + 0.5) does; doubled, so as to stay in integers, that is
// (2x + 1 - sumX)^2 h^2 + (2y + 1 - sumY)^2 w^2 <= w^2 h^2.
struct EllipseRows
{
    std::int64_t w, h, sumX, sumY;

    // The columns [begin, end) of row y that lie inside.
    std::pair<std::int64_t, std::int64_t> span(std::int64_t y) const
    {
        const std::int64_t v = 2 * y + 1 - sumY;
        if (v < -h || v > h)
            return {0, 0};
        // The largest |2x + 1 - sumX| allowed on this row; exact in 64 bits for boxes under
        // 32768 pixels a side, and close enough beyond.
        std::int64_t reach = 0;
        if (w < 32768 && h < 32768) {
            reach = isqrt(w * w * (h * h - v * v) / (h * h));
        } else {
            const double ratio = static_cast<double>(v) / static_cast<double>(h);
            reach =
                static_cast<std::int64_t>(static_cast<double>(w) * std::sqrt(1.0 - ratio * ratio));
        }
        const std::int64_t first = -floorHalf(-(sumX - 1 - reach));
        const std::int64_t last = floorHalf(sumX - 1 + reach);
        return {first, last + 1};
    }
};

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
    const std::size_t runLength = static_cast<std::size_t>(xs.end - xs.begin);
    if (xs.begin == 0 && xs.end == width_) {
        fillRun(row(ys.begin), runLength * static_cast<std::size_t>(ys.end - ys.begin),
                Brush.Color);
        return;
    }
    for (int y = ys.begin; y < ys.end; ++y)
        fillRun(row(y) + xs.begin, runLength, Brush.Color);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    // In 64 bits: a box may lie far outside the bitmap.
    const EllipseRows rows{std::int64_t{right} - left, std::int64_t{bottom} - top,
                           std::int64_t{left} + right, std::int64_t{top} + bottom};
    if (rows.w == 0 || rows.h == 0)
        return;

    const bool kept = rows.h <= MaxShapeRows && rows.w < 32768;
    if (kept && (shape_.width != rows.w || shape_.height != rows.h)) {
        shape_.width = rows.w;
        shape_.height = rows.h;
        for (int i = 0; i < rows.h; ++i) {
            const auto [first, end] = rows.span(std::int64_t{top} + i);
            shape_.rows[i] = {first - left, end - left};
        }
    }
    const auto span = [&](std::int64_t y) -> std::pair<std::int64_t, std::int64_t> {
        if (!kept)
            return rows.span(y);
        if (y < top || y >= bottom)
            return {0, 0};
        const auto [first, end] = shape_.rows[y - top];
        return {left + first, left + end};
    };

    const Span ys = clampSpan(top, bottom, height_);
    const TColor pen = Pen.Color;
    const TColor brush = Brush.Color;
    for (int y = ys.begin; y < ys.end; ++y) {
        const auto [first, end] = span(y);
        const auto x0 = static_cast<int>(std::max<std::int64_t>(first, 0));
        const auto x1 = static_cast<int>(std::min<std::int64_t>(end, width_));
        if (x0 >= x1)
            continue;
        TColor *line = row(y);
        std::fill(line + x0, line + x1, brush);
        if (pen == brush)
            continue;
        // The outline: the pixels inside with a neighbour outside, across or up and down.
        const auto above = span(y - 1);
        const auto below = span(y + 1);
        for (int x = x0; x < x1; ++x) {
            if (x == first || x == end - 1 || x < above.first || x >= above.second ||
                x < below.first || x >= below.second)
                line[x] = pen;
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
