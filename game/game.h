// The rules of the game: Start, the frame tick, the steering keys and the game clock.
#pragma once

#include "gamewindow.h"

#include <cstdint>
#include <functional>
#include <string>

namespace torvimo {

namespace rules {
constexpr int FieldWidth = 400;
constexpr int FieldHeight = 250;
constexpr int BallSize = 16;
constexpr int SpeedStep = 2;
constexpr int SpeedLimit = 20;
constexpr int StartX = 20;
constexpr int StartY = 12;
// A target's corner is 16 + Random(368) by 16 + Random(218): wholly inside the field, and
// never at (0, 0), which means "no target".
constexpr int TargetMargin = 16;
constexpr int TargetXChoices = 368;
constexpr int TargetYChoices = 218;
constexpr int GameSeconds = 30;
} // namespace rules

// Virtual-key codes as the window reports them.
namespace keys {
constexpr std::uint16_t VK_LEFT = 37;
constexpr std::uint16_t VK_UP = 38;
constexpr std::uint16_t VK_RIGHT = 39;
constexpr std::uint16_t VK_DOWN = 40;
} // namespace keys

// Steering states: KeyH is 0 none, 1 right, 2 left; KeyV is 0 none, 1 up, 2 down.
struct GameState
{
    std::uint16_t TargetX = 0; // TargetX = TargetY = 0: no target on the field
    std::uint16_t TargetY = 0;
    std::uint16_t Score = 0;
    std::uint16_t HiScore = 0;
    std::uint16_t TimeLeft = 0;
    std::uint16_t KeyV = 0;
    std::uint16_t KeyH = 0;
    std::int16_t PlayerX = 0;
    std::int16_t PlayerY = 0;
    std::int16_t PlayerDX = 0;
    std::int16_t PlayerDY = 0;
};

// "時間切れ～", two carriage returns, then the score line.
std::string ResultText(int score);

class Game
{
public:
    using RandomSource = std::function<int(int)>;

    // random(n) must give 0..n-1; the program passes the run-time generator.
    Game(GameWindow &window, RandomSource random);

    GameState &state() { return state_; }
    const GameState &state() const { return state_; }

    void start();
    void tick();
    void clockTick();
    void keyDown(std::uint16_t key);
    void keyUp(std::uint16_t key);

private:
    GameWindow &window_;
    RandomSource random_;
    GameState state_;
};

} // namespace torvimo
