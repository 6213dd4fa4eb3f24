// What the rules need of the window: the status entries of the menu bar, the Start entry,
// the two timers, the playfield and the result message. Nothing here knows the toolkit.
#pragma once

#include <string_view>

namespace torvimo {

class GameWindow
{
public:
    virtual ~GameWindow() = default;

    virtual void setStartEnabled(bool enabled) = 0;
    virtual void setScoreText(std::string_view text) = 0;
    virtual void setHiScoreText(std::string_view text) = 0;
    virtual void setTimeText(std::string_view text) = 0;

    // May throw when the system refuses a timer.
    virtual void setFrameTimerEnabled(bool enabled) = 0;
    virtual void setClockTimerEnabled(bool enabled) = 0;

    virtual void blankFrame() = 0;
    // Target at (tx, ty) and player at (px, py), both as top-left corners of a ball's square.
    virtual void drawFrame(int tx, int ty, int px, int py) = 0;

    // Shows the message modally; returns when the player has closed it.
    virtual void showResult(std::string_view text) = 0;
};

} // namespace torvimo
