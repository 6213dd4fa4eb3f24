#include "playfield.h"

namespace torvimo {

namespace {

constexpr int Ball = 16;
constexpr int Width = 400;
constexpr int Height = 250;

void setColor(TCanvas &canvas, TColor color)
{
    canvas.Pen.Color = color;
    canvas.Brush.Color = color;
}

void clear(TCanvas &canvas)
{
    setColor(canvas, colors::clBlack);
    canvas.FillRect(canvas.ClipRect());
}

} // namespace

Playfield::Playfield(Surface &visible, Surface &hidden)
    : visible_(visible)
    , hidden_(hidden)
{}

void Playfield::blankFrame()
{
    clear(hidden_.Canvas());
    present();
}

void Playfield::drawFrame(int tx, int ty, int px, int py)
{
    TCanvas &canvas = hidden_.Canvas();
    clear(canvas);

    setColor(canvas, colors::clRed);
    canvas.Ellipse(tx, ty, tx + Ball, ty + Ball);

    setColor(canvas, colors::clLime);
    canvas.Ellipse(px, py, px + Ball, py + Ball);
    // A ball past the right or bottom edge shows again from the left or top. The two copies
    // are tested apart and no third one is drawn in the opposite corner.
    if (px > Width - Ball)
        canvas.Ellipse(px - Width, py, px - Width + Ball, py + Ball);
    if (py > Height - Ball)
        canvas.Ellipse(px, py - Height, px + Ball, py - Height + Ball);

    present();
}

void Playfield::present()
{
    TCanvas &front = visible_.Canvas();
    front.CopyRect(front.ClipRect(), hidden_.Canvas(), front.ClipRect());
    visible_.Repaint();
}

} // namespace torvimo
