// Feeds a headless game the events a window can deliver, in any order, and checks after
// each one that the state stays within the rules.
#pragma once

#include "game.h"
#include "recording_window.h"

#include <cstdint>
#include <string>

namespace torvimo::test {

enum class Event : std::uint8_t { Start, FrameTick, ClockTick, KeyDown, KeyUp };

// Window is the recording window or one derived from it.
template <class Window = RecordingWindow> class GameDriver
{
public:
    explicit GameDriver(Game::RandomSource random)
        : game(window, std::move(random))
    {}

    // Delivers the event as the window would: Start only while its entry is enabled and
    // the ticks only while their timers run. Returns a broken rule, or "" when all hold.
    std::string deliver(Event event, std::uint16_t key = 0)
    {
        const GameState before = game.state();
        switch (event) {
        case Event::Start:
            if (!window.startEnabled)
                return check(before);
            game.start();
            ++starts;
            break;
        case Event::FrameTick:
            if (!window.frameTimer)
                return check(before);
            game.tick();
            break;
        case Event::ClockTick:
            if (!window.clockTimer)
                return check(before);
            game.clockTick();
            break;
        case Event::KeyDown:
            game.keyDown(key);
            break;
        case Event::KeyUp:
            game.keyUp(key);
            break;
        }
        return check(before);
    }

    Window window;
    Game game;
    int starts = 0;

private:
    std::string check(const GameState &before) const
    {
        const GameState &s = game.state();
        auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
        if (!within(s.PlayerX, 0, 400) || !within(s.PlayerY, 0, 250))
            return "ball off the field";
        if (!within(s.PlayerDX, -20, 20) || !within(s.PlayerDY, -20, 20) || s.PlayerDX % 2 ||
            s.PlayerDY % 2)
            return "speed out of range or odd";
        if (s.KeyH > 2 || s.KeyV > 2)
            return "steering state out of range";
        if ((s.TargetX || s.TargetY) &&
            (!within(s.TargetX, 16, 383) || !within(s.TargetY, 16, 233)))
            return "target outside its range";
        if (s.TimeLeft > 30)
            return "clock out of range";
        // A tick adds at most one catch; only Start sets the score back to 0.
        if (s.Score != before.Score && s.Score != before.Score + 1 && s.Score != 0)
            return "more than one catch in one event";
        if (starts > 0 &&
            (window.score != std::to_string(s.Score) || window.time != std::to_string(s.TimeLeft)))
            return "menu bar disagrees with the state";
        if (window.hiScore != std::to_string(s.HiScore))
            return "high score entry disagrees with the state";
        const int ended = starts - (window.frameTimer || window.clockTimer ? 1 : 0);
        if (static_cast<int>(window.results.size()) != ended)
            return "result shown other than once per game";
        return {};
    }
};

} // namespace torvimo::test
