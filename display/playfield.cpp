#include "playfield.h"

#include <algorithm>

namespace torvimo {

namespace {

constexpr int BallSize = 16;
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

bool isEmpty(const TRect &r)
{
    return r.Left >= r.Right || r.Top >= r.Bottom;
}

bool overlap(const TRect &a, const TRect &b)
{
    return !isEmpty(a) && !isEmpty(b) && a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom &&
           b.Top < a.Bottom;
}

// Overlapping or sharing a stretch of edge or a corner.
bool touch(const TRect &a, const TRect &b)
{
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// The part of a ball's square that lies on the canvas.
TRect square(const TCanvas &canvas, int x, int y)
{
    return {std::max(x, 0), std::max(y, 0), std::min(x + BallSize, canvas.width()),
            std::min(y + BallSize, canvas.height())};
}

// The changed areas of one frame, merged where they touch so that none overlap.
class Damage
{
public:
    void add(const TRect &area)
    {
        if (!isEmpty(area))
            areas_[count_++] = area;
    }

    std::span<const TRect> merged()
    {
        for (int i = 0; i < count_; ++i) {
            for (int j = i + 1; j < count_; ++j) {
                if (!touch(areas_[i], areas_[j]))
                    continue;
                TRect &a = areas_[i];
                const TRect &b = areas_[j];
                a = {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                     std::max(a.Bottom, b.Bottom)};
                areas_[j] = areas_[--count_];
                // The grown area may now touch one already passed.
                i = -1;
                break;
            }
        }
        return {areas_.data(), static_cast<std::size_t>(count_)};
    }

private:
    std::array<TRect, Playfield::MaxAreas> areas_{};
    int count_ = 0;
};

} // namespace

Playfield::Playfield(Surface &visible, Surface &hidden)
    : visible_(visible)
    , hidden_(hidden)
{}

Playfield::Balls Playfield::frameBalls(int tx, int ty, int px, int py)
{
    Balls balls{};
    balls[0] = {true, tx, ty};
    balls[1] = {true, px, py};
    // A ball past the right or bottom edge shows again from the left or top. The two copies
    // are tested apart and no third one is drawn in the opposite corner.
    if (px > Width - BallSize)
        balls[2] = {true, px - Width, py};
    if (py > Height - BallSize)
        balls[3] = {true, px, py - Height};
    return balls;
}

void Playfield::drawBalls(TCanvas &canvas, const Balls &balls)
{
    for (int i = 0; i < BallCount; ++i) {
        const Ball &ball = balls[i];
        if (!ball.shown)
            continue;
        setColor(canvas, i == 0 ? colors::clRed : colors::clLime);
        canvas.Ellipse(ball.x, ball.y, ball.x + BallSize, ball.y + BallSize);
    }
}

void Playfield::blankFrame()
{
    clear(hidden_.Canvas());
    presentWhole({});
}

void Playfield::redrawFrame(int tx, int ty, int px, int py)
{
    TCanvas &canvas = hidden_.Canvas();
    const Balls balls = frameBalls(tx, ty, px, py);
    clear(canvas);
    drawBalls(canvas, balls);
    presentWhole(balls);
}

// Pixels outside every old and new square are black in both frames. Inside them, the
// squares the old balls leave are cleared, and a ball is drawn again where it moved, where
// a clearing cut into it, or where a ball drawn again before it may have covered it; each
// other pixel already shows the ball that is topmost there in the new frame.
void Playfield::drawFrame(int tx, int ty, int px, int py)
{
    TCanvas &canvas = hidden_.Canvas();
    TCanvas &front = visible_.Canvas();
    if (!composed_ || front.ClipRect() != canvas.ClipRect()) {
        redrawFrame(tx, ty, px, py);
        return;
    }

    const Balls next = frameBalls(tx, ty, px, py);
    Damage damage;

    std::array<TRect, BallCount> cleared{};
    setColor(canvas, colors::clBlack);
    for (int i = 0; i < BallCount; ++i) {
        const Ball &old = last_[i];
        if (!old.shown || old == next[i])
            continue;
        cleared[i] = square(canvas, old.x, old.y);
        canvas.FillRect(cleared[i]);
        damage.add(cleared[i]);
    }

    std::array<TRect, BallCount> drawn{};
    for (int i = 0; i < BallCount; ++i) {
        const Ball &ball = next[i];
        if (!ball.shown)
            continue;
        const TRect area = square(canvas, ball.x, ball.y);
        if (isEmpty(area))
            continue;
        bool redraw = ball != last_[i];
        for (int j = 0; j < BallCount; ++j)
            redraw = redraw || overlap(area, cleared[j]) || overlap(area, drawn[j]);
        if (!redraw)
            continue;
        setColor(canvas, i == 0 ? colors::clRed : colors::clLime);
        canvas.Ellipse(ball.x, ball.y, ball.x + BallSize, ball.y + BallSize);
        drawn[i] = area;
        damage.add(area);
    }
    last_ = next;

    const std::span<const TRect> areas = damage.merged();
    if (areas.empty())
        return;
    for (const TRect &area : areas)
        front.CopyRect(area, canvas, area);
    visible_.Repaint(areas);
}

void Playfield::presentWhole(const Balls &balls)
{
    TCanvas &front = visible_.Canvas();
    front.CopyRect(front.ClipRect(), hidden_.Canvas(), front.ClipRect());
    visible_.Repaint();
    last_ = balls;
    composed_ = true;
}

} // namespace torvimo
