// Frame drawing: every frame is composed on the hidden surface and then shown on the visible
// one. Between two frames only the squares of the balls change, so only those are redrawn,
// copied and repainted; the picture is always the one a whole redraw would make.
#pragma once

#include "canvas.h"

#include <array>
#include <span>

namespace torvimo {

// An image on the window: its canvas, made on first use, and a way to show what was drawn.
class Surface
{
public:
    virtual ~Surface() = default;
    virtual TCanvas &Canvas() = 0;
    // Shows the whole canvas.
    virtual void Repaint() = 0;
    // Shows these areas of the canvas, where it changed since the last repaint. The areas lie
    // inside the canvas and neither overlap nor touch one another.
    virtual void Repaint(std::span<const TRect> areas) = 0;
};

// Remembers the last frame it drew, so nothing else may draw on its two surfaces.
class Playfield
{
public:
    Playfield(Surface &visible, Surface &hidden);

    // A black field with no balls, drawn and shown whole.
    void blankFrame();
    // The red target at (tx, ty) and the lime player at (px, py), with the player's copies
    // wrapped in from the right and bottom edges. Draws, copies and repaints only what
    // changed since the last frame.
    void drawFrame(int tx, int ty, int px, int py);
    // The same frame drawn from a black field up, copied and repainted whole.
    void redrawFrame(int tx, int ty, int px, int py);

    // Target, player, copy from the right edge, copy from the bottom edge, in drawing order.
    static constexpr int BallCount = 4;
    // At most one old and one new square per ball.
    static constexpr int MaxAreas = 2 * BallCount;

private:
    struct Ball
    {
        bool shown = false;
        int x = 0;
        int y = 0;

        friend bool operator==(const Ball &, const Ball &) = default;
    };
    using Balls = std::array<Ball, BallCount>;

    static Balls frameBalls(int tx, int ty, int px, int py);
    void drawBalls(TCanvas &canvas, const Balls &balls);
    void presentWhole(const Balls &balls);

    Surface &visible_;
    Surface &hidden_;
    // Whether both canvases hold exactly the frame of last_.
    bool composed_ = false;
    Balls last_{};
};

} // namespace torvimo
