// A window for the rules alone: it records what the game asks of it.
#pragma once

#include "gamewindow.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace torvimo::test {

struct DrawnFrame
{
    int tx, ty, px, py;
};

class RecordingWindow : public GameWindow
{
public:
    bool startEnabled = true;
    std::string score = "0";
    std::string hiScore = "0";
    std::string time = "30";
    bool frameTimer = false;
    bool clockTimer = false;
    int blankFrames = 0;
    std::vector<DrawnFrame> frames;
    std::vector<std::string> results;
    std::vector<std::string> times; // every caption the clock entry was given
    // What happened, in order, for the tests of sequence.
    std::vector<std::string> log;
    // Makes enabling the named timer ("frame" or "clock") fail as a refused timer would.
    std::string refuse;

    void setStartEnabled(bool enabled) override
    {
        startEnabled = enabled;
        log.push_back(enabled ? "start on" : "start off");
    }
    void setScoreText(std::string_view text) override { score = text; }
    void setHiScoreText(std::string_view text) override
    {
        hiScore = text;
        log.push_back("hiscore " + hiScore);
    }
    void setTimeText(std::string_view text) override
    {
        time = text;
        times.push_back(time);
    }
    void setFrameTimerEnabled(bool enabled) override { setTimer("frame", frameTimer, enabled); }
    void setClockTimerEnabled(bool enabled) override { setTimer("clock", clockTimer, enabled); }
    void blankFrame() override
    {
        ++blankFrames;
        log.push_back("blank");
    }
    void drawFrame(int tx, int ty, int px, int py) override { frames.push_back({tx, ty, px, py}); }
    void showResult(std::string_view text) override
    {
        // The box is modal: no timer may still run behind it.
        if (frameTimer || clockTimer)
            throw std::logic_error("result shown while a timer runs");
        results.emplace_back(text);
        log.push_back("result");
    }

private:
    void setTimer(const std::string &name, bool &timer, bool enabled)
    {
        if (enabled && refuse == name)
            throw std::runtime_error("Not enough timers available.");
        timer = enabled;
        log.push_back(name + (enabled ? " on" : " off"));
    }
};

// Runs the game's timers in simulated milliseconds until both are off, the frame tick first
// when both fall due together. before(ms) runs ahead of the timers each millisecond. Returns
// the number of frame ticks.
template <class Game, class Before> int PlayOut(Game &game, RecordingWindow &window, Before before)
{
    int frames = 0;
    for (int ms = 1; window.frameTimer || window.clockTimer; ++ms) {
        before(ms);
        if (window.frameTimer && ms % 30 == 0) {
            game.tick();
            ++frames;
        }
        if (window.clockTimer && ms % 1000 == 0)
            game.clockTick();
    }
    return frames;
}

template <class Game> int PlayOut(Game &game, RecordingWindow &window)
{
    return PlayOut(game, window, [](int) {});
}

} // namespace torvimo::test
