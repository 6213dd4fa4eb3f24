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
    void setTimeText(std::string_view text) override { time = text; }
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

} // namespace torvimo::test
