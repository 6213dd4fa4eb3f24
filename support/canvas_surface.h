// A surface backed by a plain canvas, for drawing without a window.
#pragma once

#include "playfield.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace torvimo::test {

class CanvasSurface : public Surface
{
public:
    CanvasSurface(int width = 400, int height = 250)
        : canvas_(width, height)
    {}

    TCanvas &Canvas() override { return canvas_; }
    void Repaint() override
    {
        ++repaints;
        ++wholeRepaints;
        areas_[0] = canvas_.ClipRect();
        areaCount_ = 1;
    }
    void Repaint(std::span<const TRect> areas) override
    {
        if (areas.size() > areas_.size())
            throw std::length_error("more areas than a frame can change");
        ++repaints;
        std::copy(areas.begin(), areas.end(), areas_.begin());
        areaCount_ = areas.size();
    }

    const TCanvas &canvas() const { return canvas_; }
    // The areas of the last repaint; the whole canvas when it was repainted whole.
    std::span<const TRect> lastAreas() const { return {areas_.data(), areaCount_}; }
    int repaints = 0;
    int wholeRepaints = 0;

private:
    TCanvas canvas_;
    std::array<TRect, Playfield::MaxAreas> areas_{};
    std::size_t areaCount_ = 0;
};

// Pixels of one colour inside a rectangle of a canvas.
inline int CountColor(const TCanvas &canvas, TColor color, TRect r = {0, 0, 400, 250})
{
    int count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            count += canvas.pixel(x, y) == color;
    return count;
}

} // namespace torvimo::test
