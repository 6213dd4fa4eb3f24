// The game's window without a toolkit: captions as strings, timers as flags, and frames
// drawn by the real playfield onto two plain canvases.
#pragma once

#include "canvas_surface.h"
#include "gamewindow.h"
#include "playfield.h"

#include <string>

namespace torvimo::test {

class HeadlessWindow : public GameWindow
{
public:
    CanvasSurface visible;
    CanvasSurface hidden;
    Playfield playfield{visible, hidden};
    std::string score = "0", hiScore = "0", time = "30";
    bool startEnabled = true, frameTimer = false, clockTimer = false;
    int results = 0;

    void setStartEnabled(bool enabled) override { startEnabled = enabled; }
    void setScoreText(std::string_view text) override { score = text; }
    void setHiScoreText(std::string_view text) override { hiScore = text; }
    void setTimeText(std::string_view text) override { time = text; }
    void setFrameTimerEnabled(bool enabled) override { frameTimer = enabled; }
    void setClockTimerEnabled(bool enabled) override { clockTimer = enabled; }
    void blankFrame() override { playfield.blankFrame(); }
    void drawFrame(int tx, int ty, int px, int py) override { playfield.drawFrame(tx, ty, px, py); }
    void showResult(std::string_view) override { ++results; }
};

} // namespace torvimo::test
