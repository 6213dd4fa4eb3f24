#include "game.h"

#include "rtl.h"

#include <cstdlib>

namespace torvimo {

using namespace rules;

std::string ResultText(int score)
{
    // Carriage returns only, no line feeds: the message box breaks the line at each one.
    return "時間切れ～\r\rYour Score:" + IntToStr(score);
}

Game::Game(GameWindow &window, RandomSource random)
    : window_(window)
    , random_(std::move(random))
{}

void Game::start()
{
    window_.setStartEnabled(false);

    state_.TargetX = 0;
    state_.TargetY = 0;
    state_.PlayerX = StartX;
    state_.PlayerY = StartY;
    state_.PlayerDX = 0;
    state_.PlayerDY = 0;
    state_.KeyV = 0;
    state_.KeyH = 0;
    state_.Score = 0;
    state_.TimeLeft = GameSeconds;

    window_.setTimeText(IntToStr(state_.TimeLeft));
    window_.setScoreText(IntToStr(state_.Score));
    window_.blankFrame();

    // A refused timer would leave a game that never ends and a Start entry that stays
    // disabled; stop whatever did start and offer Start again before the error is reported.
    try {
        window_.setFrameTimerEnabled(true);
        window_.setClockTimerEnabled(true);
    } catch (...) {
        window_.setFrameTimerEnabled(false);
        window_.setClockTimerEnabled(false);
        window_.setStartEnabled(true);
        throw;
    }
}

void Game::tick()
{
    GameState &s = state_;

    if (s.TargetX + s.TargetY == 0) {
        s.TargetX = static_cast<std::uint16_t>(TargetMargin + random_(TargetXChoices));
        s.TargetY = static_cast<std::uint16_t>(TargetMargin + random_(TargetYChoices));
    }
    // The frame shows the target where it stood before the catch test.
    const int drawnTargetX = s.TargetX;
    const int drawnTargetY = s.TargetY;

    int dx = s.PlayerDX;
    int dy = s.PlayerDY;
    if (s.KeyV == 1 && dy > -SpeedLimit)
        dy -= SpeedStep;
    if (s.KeyV == 2 && dy < SpeedLimit)
        dy += SpeedStep;
    if (s.KeyH == 1 && dx < SpeedLimit)
        dx += SpeedStep;
    if (s.KeyH == 2 && dx > -SpeedLimit)
        dx -= SpeedStep;

    // Each edge is tested once; the ball may rest exactly on x = 400 or y = 250, where the
    // frame shows it by its wrap copy.
    int x = s.PlayerX + dx;
    int y = s.PlayerY + dy;
    if (x < 0)
        x += FieldWidth;
    if (x > FieldWidth)
        x -= FieldWidth;
    if (y < 0)
        y += FieldHeight;
    if (y > FieldHeight)
        y -= FieldHeight;

    s.PlayerDX = static_cast<std::int16_t>(dx);
    s.PlayerDY = static_cast<std::int16_t>(dy);
    s.PlayerX = static_cast<std::int16_t>(x);
    s.PlayerY = static_cast<std::int16_t>(y);

    // Signed distances: the player's corner may be left of or above the target's.
    if (std::abs(x - int{s.TargetX}) < BallSize && std::abs(y - int{s.TargetY}) < BallSize) {
        s.TargetX = 0;
        s.TargetY = 0;
        ++s.Score;
        window_.setScoreText(IntToStr(s.Score));
    }

    window_.drawFrame(drawnTargetX, drawnTargetY, x, y);
}

void Game::clockTick()
{
    GameState &s = state_;

    --s.TimeLeft;
    window_.setTimeText(IntToStr(s.TimeLeft));
    if (s.TimeLeft >= 1)
        return;

    window_.setFrameTimerEnabled(false);
    window_.setClockTimerEnabled(false);
    window_.setStartEnabled(true);

    if (s.HiScore < s.Score)
        s.HiScore = s.Score;
    window_.setHiScoreText(IntToStr(s.HiScore));

    window_.showResult(ResultText(s.Score));
}

void Game::keyDown(std::uint16_t key)
{
    switch (key) {
    case keys::VK_LEFT:
        state_.KeyH = 2;
        break;
    case keys::VK_UP:
        state_.KeyV = 1;
        break;
    case keys::VK_RIGHT:
        state_.KeyH = 1;
        break;
    case keys::VK_DOWN:
        state_.KeyV = 2;
        break;
    default:
        break;
    }
}

// A key-up clears its axis only while the axis still holds that key's direction, so the
// latest key-down on an axis wins.
void Game::keyUp(std::uint16_t key)
{
    switch (key) {
    case keys::VK_LEFT:
        if (state_.KeyH == 2)
            state_.KeyH = 0;
        break;
    case keys::VK_UP:
        if (state_.KeyV == 1)
            state_.KeyV = 0;
        break;
    case keys::VK_RIGHT:
        if (state_.KeyH == 1)
            state_.KeyH = 0;
        break;
    case keys::VK_DOWN:
        if (state_.KeyV == 2)
            state_.KeyV = 0;
        break;
    default:
        break;
    }
}

} // namespace torvimo
