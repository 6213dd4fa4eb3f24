// A surface backed by a plain canvas, for drawing without a window.
#pragma once

#include "playfield.h"

namespace torvimo::test {

class CanvasSurface : public Surface
{
public:
    CanvasSurface(int width = 400, int height = 250)
        : canvas_(width, height)
    {}

    TCanvas &Canvas() override { return canvas_; }
    void Repaint() override { ++repaints; }

    const TCanvas &canvas() const { return canvas_; }
    int repaints = 0;

private:
    TCanvas canvas_;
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
