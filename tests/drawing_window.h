// A recording window that also draws every frame through the real playfield and checks it
// pixel by pixel against the frame drawn the plain way.
#pragma once

#include "canvas_surface.h"
#include "playfield.h"
#include "recording_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace torvimo::test {

// The balls of a frame the plain way: red target, lime ball, then the ball's copies from the
// right and bottom edges.
inline void DrawBalls(TCanvas &canvas, int tx, int ty, int px, int py)
{
    const auto use = [&canvas](TColor color) { canvas.Pen.Color = canvas.Brush.Color = color; };
    use(colors::clRed);
    canvas.Ellipse(tx, ty, tx + 16, ty + 16);
    use(colors::clLime);
    canvas.Ellipse(px, py, px + 16, py + 16);
    if (px > 384)
        canvas.Ellipse(px - 400, py, px - 384, py + 16);
    if (py > 234)
        canvas.Ellipse(px, py - 250, px + 16, py - 234);
}

// The frame drawn whole: a black field, then the balls.
inline void DrawWholeFrame(TCanvas &canvas, int tx, int ty, int px, int py)
{
    canvas.Pen.Color = canvas.Brush.Color = colors::clBlack;
    canvas.FillRect(canvas.ClipRect());
    DrawBalls(canvas, tx, ty, px, py);
}

// After every frame, where a ball was or is, both images must equal the expected frame, and
// each pixel that changed there must lie in a repainted area. Every wholeEvery-th frame,
// and every blank frame, both images are compared whole with the frame drawn whole, which
// also catches a pixel changed anywhere else.
class DrawingWindow : public RecordingWindow
{
public:
    int wholeEvery = 1;
    CanvasSurface visible;
    CanvasSurface hidden;
    Playfield playfield{visible, hidden};
    // The first fault found, or "" while every frame was right.
    std::string fault;

    void blankFrame() override
    {
        RecordingWindow::blankFrame();
        playfield.blankFrame();
        // No balls: the squares of the last ones turn black.
        next({}, false);
    }

    void drawFrame(int tx, int ty, int px, int py) override
    {
        RecordingWindow::drawFrame(tx, ty, px, py);
        playfield.drawFrame(tx, ty, px, py);
        next({tx, ty, px, py}, true);
    }

private:
    using Squares = std::array<TRect, 4>;

    // Every place a ball of this frame may cover, copies or not.
    static Squares squares(const std::array<int, 4> &f)
    {
        const auto box = [](int x, int y) { return TRect{x, y, x + 16, y + 16}; };
        return {box(f[0], f[1]), box(f[2], f[3]), box(f[2] - 400, f[3]), box(f[2], f[3] - 250)};
    }

    static TRect clipped(const TRect &r)
    {
        const TRect c{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, 400),
                      std::min(r.Bottom, 250)};
        return c.Left < c.Right && c.Top < c.Bottom ? c : TRect{};
    }

    static bool same(const TCanvas &a, const TCanvas &b)
    {
        return std::memcmp(a.bits(), b.bits(), std::size_t{400} * 250 * sizeof(TColor)) == 0;
    }

    static bool same(const TCanvas &a, const TCanvas &b, const TRect &r)
    {
        for (int y = r.Top; y < r.Bottom; ++y) {
            const std::size_t at = std::size_t{400} * y + r.Left;
            if (std::memcmp(a.bits() + at, b.bits() + at, (r.Right - r.Left) * sizeof(TColor)))
                return false;
        }
        return true;
    }

    // Whether the last drawing repainted all of r.
    bool repainted(const TRect &r) const
    {
        if (visible.repaints == repaintsBefore_)
            return false;
        for (const TRect &a : visible.lastAreas()) {
            if (r.Left >= a.Left && r.Right <= a.Right && r.Top >= a.Top && r.Bottom <= a.Bottom)
                return true;
        }
        return false;
    }

    // Whether every pixel of r that differs between the last and this expected frame was
    // repainted.
    bool changesRepainted(const TRect &r) const
    {
        if (repainted(r))
            return true;
        for (int y = r.Top; y < r.Bottom; ++y) {
            if (same(scratch_, expected_, {r.Left, y, r.Right, y + 1}))
                continue;
            for (int x = r.Left; x < r.Right; ++x) {
                if (scratch_.pixel(x, y) != expected_.pixel(x, y) &&
                    !repainted({x, y, x + 1, y + 1}))
                    return false;
            }
        }
        return true;
    }

    void report(const char *what)
    {
        if (fault.empty())
            fault = what;
    }

    // frame is {tx, ty, px, py}; a blank frame has no balls.
    void next(const std::array<int, 4> &frame, bool balls)
    {
        const bool whole = !known_ || !balls || ++frames_ % wholeEvery == 0;
        std::array<TRect, 8> region{};
        if (!known_)
            region[0] = {0, 0, 400, 250};
        else if (lastBalls_) {
            const auto old = squares(last_);
            std::copy(old.begin(), old.end(), region.begin());
        }
        if (balls) {
            const auto now = squares(frame);
            std::copy(now.begin(), now.end(), region.begin() + 4);
        }
        for (TRect &r : region)
            r = clipped(r);

        // The expected frame: clearing the squares of the last frame's balls leaves a black
        // field, on which this frame's balls are drawn.
        for (const TRect &r : region)
            scratch_.CopyRect(r, expected_, r);
        expected_.Pen.Color = expected_.Brush.Color = colors::clBlack;
        for (const TRect &r : region)
            expected_.FillRect(r);
        if (balls)
            DrawBalls(expected_, frame[0], frame[1], frame[2], frame[3]);

        for (const TRect &r : region) {
            if (!same(hidden.canvas(), expected_, r))
                report("hidden image differs from the whole redraw");
            if (!same(visible.canvas(), expected_, r))
                report("visible image differs from the whole redraw");
            if (!changesRepainted(r))
                report("a changed pixel was not repainted");
        }
        if (whole) {
            if (balls) {
                DrawWholeFrame(scratch_, frame[0], frame[1], frame[2], frame[3]);
            } else {
                scratch_.Brush.Color = colors::clBlack;
                scratch_.FillRect(scratch_.ClipRect());
            }
            if (!same(hidden.canvas(), scratch_))
                report("hidden image differs from the whole redraw");
            if (!same(visible.canvas(), scratch_))
                report("visible image differs from the whole redraw");
            if (!same(expected_, scratch_))
                report("the expected frame differs from the whole redraw");
        }
        last_ = frame;
        lastBalls_ = balls;
        known_ = true;
        repaintsBefore_ = visible.repaints;
    }

    int frames_ = 0;
    bool known_ = false; // whether the images held a frame before this one
    std::array<int, 4> last_{};
    bool lastBalls_ = false;
    int repaintsBefore_ = 0;
    TCanvas expected_{400, 250};
    // The last expected frame in the squares of this one, then the frame drawn whole.
    TCanvas scratch_{400, 250};
};

} // namespace torvimo::test
