// Frame drawing: every frame is composed on the hidden surface and reaches the visible one
// by a single block copy.
#pragma once

#include "canvas.h"

namespace torvimo {

// An image on the window: its canvas, made on first use, and a way to show what was drawn.
class Surface
{
public:
    virtual ~Surface() = default;
    virtual TCanvas &Canvas() = 0;
    virtual void Repaint() = 0;
};

class Playfield
{
public:
    Playfield(Surface &visible, Surface &hidden);

    // A black field with no balls.
    void blankFrame();
    // The red target at (tx, ty) and the lime player at (px, py), with the player's copies
    // wrapped in from the right and bottom edges.
    void drawFrame(int tx, int ty, int px, int py);

private:
    void present();

    Surface &visible_;
    Surface &hidden_;
};

} // namespace torvimo
