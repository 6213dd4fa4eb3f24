/*
 * Plays the game rules by calling their event methods directly, in simulated time, with no screen
 * or real timer. The steering and clock tests give the game a RecordingWindow, then compare its
 * captions, log and frames, along with game.state(), with what the rules demand. PlayOut carries a
 * game to its end, but only once start() has switched the timers on; before that it returns 0 at
 * once. The last test instead feeds a long pseudo-random event stream to a GameDriver and stops at
 * the first broken rule it reports.
 */
#include "game.h"
#include "game_driver.h"
#include "recording_window.h"
#include "rtl.h"

#include <gtest/gtest.h>

namespace torvimo {
namespace {

using namespace keys;
using test::PlayOut;
using test::RecordingWindow;

struct KeyStep
{
    bool down;
    std::uint16_t key;
    // 2 for Left, 1 for Right, 0 for neither; expectV has 1 for Up, 2 for Down.
    int expectH;
    int expectV;
};

constexpr bool Down = true;
constexpr bool Up = false;

class SteeringTest : public ::testing::Test
{
protected:
    RecordingWindow window;
    Game game{window, [](int n) { return n - 1; }};

    // The game is not reset between calls, so keys held at the end of one sequence are still held
    // in the next.
    void play(const std::vector<KeyStep> &steps)
    {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const KeyStep &step = steps[i];
            if (step.down)
                game.keyDown(step.key);
            else
                game.keyUp(step.key);
            EXPECT_EQ(game.state().KeyH, step.expectH) << "step " << i;
            EXPECT_EQ(game.state().KeyV, step.expectV) << "step " << i;
        }
    }
};

TEST_F(SteeringTest, EachArrowSetsItsAxis)
{
    play({{Down, VK_LEFT, 2, 0},
          {Down, VK_UP, 2, 1},
          {Down, VK_RIGHT, 1, 1},
          {Down, VK_DOWN, 1, 2},
          {Up, VK_DOWN, 1, 0},
          {Up, VK_RIGHT, 0, 0}});
}

TEST_F(SteeringTest, LatestKeyDownOnAnAxisWins)
{
    // Hold Left, press Right, release Left, release Right.
    play(
        {{Down, VK_LEFT, 2, 0}, {Down, VK_RIGHT, 1, 0}, {Up, VK_LEFT, 1, 0}, {Up, VK_RIGHT, 0, 0}});
    // Releasing the current key clears the axis though the other is still held.
    play({{Down, VK_LEFT, 2, 0},
          {Down, VK_RIGHT, 1, 0},
          {Up, VK_RIGHT, 0, 0},
          {Down, VK_LEFT, 2, 0}});
    // Lets go of the Left key that the sequence before left down, so that the vertical steps start
    // from 0, 0.
    play({{Up, VK_LEFT, 0, 0}});
    // The same on the vertical axis.
    play({{Down, VK_UP, 0, 1}, {Down, VK_DOWN, 0, 2}, {Up, VK_UP, 0, 2}, {Up, VK_DOWN, 0, 0}});
    // Auto-repeat: repeated key-downs of a held key set the same value again.
    play({{Down, VK_UP, 0, 1}, {Down, VK_UP, 0, 1}, {Down, VK_UP, 0, 1}, {Up, VK_UP, 0, 0}});
}

TEST_F(SteeringTest, OtherKeysChangeNothing)
{
    play({{Down, VK_LEFT, 2, 0}, {Down, VK_DOWN, 2, 2}});
    // An int, because a 16-bit counter would wrap from 0xFFFF to 0 and never end the loop.
    for (int key = 0; key <= 0xFFFF; ++key) {
        if (key >= VK_LEFT && key <= VK_DOWN)
            continue;
        game.keyDown(static_cast<std::uint16_t>(key));
        game.keyUp(static_cast<std::uint16_t>(key));
    }
    EXPECT_EQ(game.state().KeyH, 2);
    EXPECT_EQ(game.state().KeyV, 2);
}

TEST_F(SteeringTest, StartClearsHeldKeysUntilTheirNextKeyDown)
{
    game.keyDown(VK_RIGHT);
    game.start();
    EXPECT_EQ(game.state().KeyH, 0);
    game.tick();
    EXPECT_EQ(game.state().PlayerDX, 0);
    game.keyDown(VK_RIGHT); // the held key's next auto-repeat
    game.tick();
    EXPECT_EQ(game.state().PlayerDX, 2);
}

class ClockTest : public ::testing::Test
{
protected:
    RecordingWindow window;
    Game game{window, Random};

    // Reseeding before each test makes its random draws repeat whatever ran earlier.
    void SetUp() override { RandSeed(99); }
};

TEST_F(ClockTest, ThirtyClockTicksEndTheGame)
{
    game.start();
    const int frames = PlayOut(game, window);

    // Thirty clock ticks take 30000 ms, and 30000 / 30 = 1000. The last frame tick counts because
    // PlayOut runs it ahead of the clock tick due in the same millisecond.
    EXPECT_EQ(frames, 1000);
    std::vector<std::string> expected{"30"};
    for (int t = 29; t >= 0; --t)
        expected.push_back(std::to_string(t));
    EXPECT_EQ(window.times, expected);
    EXPECT_EQ(game.state().TimeLeft, 0);
    EXPECT_TRUE(window.startEnabled);
    ASSERT_EQ(window.results.size(), 1u);
    // The game is over before the box shows: timers off, Start on, high score written.
    const std::vector<std::string> tail(window.log.end() - 5, window.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"frame off", "clock off", "start on", "hiscore 0",
                                              "result"}));
}

TEST_F(ClockTest, ResultTextIsExact)
{
    // The escapes pin the UTF-8 bytes themselves, independent of how the compiler reads the
    // characters in the source.
    EXPECT_EQ(ResultText(0), "\xE6\x99\x82\xE9\x96\x93\xE5\x88\x87\xE3\x82\x8C\xEF\xBD\x9E"
                             "\r\rYour Score:0");
    EXPECT_EQ(ResultText(0), "時間切れ～\r\rYour Score:0");
    EXPECT_EQ(ResultText(17), "時間切れ～\r\rYour Score:17");
}

TEST_F(ClockTest, HighScoreRisesOnlyForAHigherScore)
{
    struct Case
    {
        int catches;
        int expectHi;
    };
    // A first game without a catch still writes "0"; an equal score keeps the old one.
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{3, 3}, Case{1, 3}, Case{5, 5}}) {
        SCOPED_TRACE(c.catches);
        // Overwritten so that the check below proves this game wrote the caption, even when the
        // high score did not change.
        window.hiScore = "unset";
        game.start();
        // Put the ball on the target's spot for the first few ticks only.
        int caught = 0;
        // Runs ahead of the timers, so positions set at a multiple of 30 are those the tick of
        // that millisecond starts from. With three catches, the ticks at 30, 60 and 90 ms find
        // both at 100, 100; from 120 ms on they are kept far apart.
        PlayOut(game, window, [&](int ms) {
            if (ms % 30 == 0 && caught < c.catches) {
                game.state().TargetX = 100;
                game.state().TargetY = 100;
                game.state().PlayerX = 100;
                game.state().PlayerY = 100;
                ++caught;
            } else if (ms % 30 == 0) {
                game.state().PlayerX = 0;
                game.state().PlayerY = 0;
                game.state().TargetX = 200;
                game.state().TargetY = 200;
            }
        });
        EXPECT_EQ(game.state().Score, c.catches);
        EXPECT_EQ(game.state().HiScore, c.expectHi);
        EXPECT_EQ(window.hiScore, std::to_string(c.expectHi));
        EXPECT_EQ(window.results.back(), ResultText(c.catches));
    }
}

TEST_F(ClockTest, StateKeepsItsLastValuesBetweenGames)
{
    game.start();
    game.keyDown(VK_RIGHT);
    PlayOut(game, window);
    // A copy, since the next start() changes the state in place.
    const GameState after = game.state();
    EXPECT_EQ(window.time, "0");
    // One tick of a held key gives 2; after 1000 ticks the speed is just 20, so it is bounded.
    EXPECT_EQ(after.PlayerDX, 20);
    EXPECT_EQ(window.frames.size(), 1000u);
    // F2 again: a fresh game, the high score kept.
    game.start();
    EXPECT_EQ(game.state().TimeLeft, 30);
    EXPECT_EQ(game.state().HiScore, after.HiScore);
    EXPECT_EQ(game.state().PlayerDX, 0);
}

} // namespace
} // namespace torvimo

namespace torvimo {
namespace {

TEST(EventStorm, AnySequenceOfEventsKeepsTheRules)
{
    // Declared outside the loop, so each run continues the stream and gets other events.
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the upper 31 bits, as the low bits of such a generator repeat after short periods.
        return static_cast<std::uint32_t>(seed >> 33);
    };
    for (int run = 0; run < 20; ++run) {
        RandSeed(static_cast<std::uint64_t>(run));
        test::GameDriver driver(Random);
        for (int i = 0; i < 20000; ++i) {
            const std::uint32_t r = next();
            // Mostly ticks, so that games run to their end between the key storms.
            const auto event = static_cast<test::Event>(r % 16 < 10 ? 1 : r % 16 < 12 ? 2 : r % 5);
            // Two keys in three are arrows, codes 37 to 40; the rest range from 0 to 0x7FFF and
            // may be arrows too.
            const auto key = static_cast<std::uint16_t>(r % 3 ? 37 + (r >> 8) % 4 : r >> 16);
            const std::string broken = driver.deliver(event, key);
            ASSERT_EQ(broken, "") << "run " << run << ", event " << i;
        }
        EXPECT_GT(driver.starts, 1) << "several games ran";
    }
}

} // namespace
} // namespace torvimo
