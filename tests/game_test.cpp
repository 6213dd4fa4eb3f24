#include "game.h"
#include "recording_window.h"
#include "rtl.h"

#include <gtest/gtest.h>

#include <deque>

namespace torvimo {
namespace {

using test::RecordingWindow;

// Hands out the queued numbers, then n - 1 for ever; records every n asked for.
struct ScriptedRandom
{
    std::deque<int> values;
    std::vector<int> asked;

    Game::RandomSource source()
    {
        return [this](int n) {
            asked.push_back(n);
            if (values.empty())
                return n - 1;
            const int value = values.front();
            values.pop_front();
            return value;
        };
    }
};

class GameTest : public ::testing::Test
{
protected:
    RecordingWindow window;
    ScriptedRandom random;
    Game game{window, random.source()};
    GameState &s = game.state();

    // A started game whose target sits far from the player, at (383, 233).
    void startQuietGame()
    {
        game.start();
        game.tick();
        window.frames.clear();
    }
};

TEST_F(GameTest, StartResetsEverythingButTheHighScore)
{
    s = {7, 8, 9, 12, 3, 1, 2, 100, 200, -6, 4};
    window.hiScore = "12";
    game.start();

    EXPECT_EQ(s.TargetX, 0);
    EXPECT_EQ(s.TargetY, 0);
    EXPECT_EQ(s.Score, 0);
    EXPECT_EQ(s.HiScore, 12);
    EXPECT_EQ(s.TimeLeft, 30);
    EXPECT_EQ(s.KeyV, 0);
    EXPECT_EQ(s.KeyH, 0);
    EXPECT_EQ(s.PlayerX, 20);
    EXPECT_EQ(s.PlayerY, 12);
    EXPECT_EQ(s.PlayerDX, 0);
    EXPECT_EQ(s.PlayerDY, 0);
    EXPECT_EQ(window.score, "0");
    EXPECT_EQ(window.time, "30");
    EXPECT_EQ(window.hiScore, "12");
    // Start disables itself first and blanks the field before the timers run.
    EXPECT_EQ(window.log, (std::vector<std::string>{"start off", "blank", "frame on", "clock on"}));
}

TEST_F(GameTest, RefusedTimerOffersStartAgain)
{
    for (const std::string refused : {"frame", "clock"}) {
        SCOPED_TRACE(refused);
        RecordingWindow refusing;
        refusing.refuse = refused;
        Game g{refusing, random.source()};
        EXPECT_THROW(g.start(), std::runtime_error);
        EXPECT_TRUE(refusing.startEnabled);
        EXPECT_FALSE(refusing.frameTimer);
        EXPECT_FALSE(refusing.clockTimer);
        EXPECT_EQ(refusing.blankFrames, 1);
    }
}

TEST_F(GameTest, FirstTickPlacesTargetXThenY)
{
    struct Case
    {
        int drawX, drawY, expectX, expectY;
    };
    for (const Case c : {Case{0, 0, 16, 16}, Case{367, 217, 383, 233}, Case{100, 50, 116, 66}}) {
        random.values = {c.drawX, c.drawY};
        random.asked.clear();
        game.start();
        s.PlayerX = 200; // out of reach of every target the cases place
        s.PlayerY = 125;
        game.tick();
        EXPECT_EQ(random.asked, (std::vector<int>{368, 218}));
        EXPECT_EQ(s.TargetX, c.expectX);
        EXPECT_EQ(s.TargetY, c.expectY);
        // A target that stays is not placed again.
        game.tick();
        EXPECT_EQ(random.asked.size(), 2u);
    }
}

TEST_F(GameTest, RealGeneratorKeepsTargetsInsideTheField)
{
    RandSeed(2024);
    Game g{window, Random};
    // The ball rests at (0, 0), 16 away from the nearest possible target: nothing is caught.
    int minX = 1000, maxX = 0, minY = 1000, maxY = 0;
    for (int i = 0; i < 20000; ++i) {
        g.state().TargetX = 0;
        g.state().TargetY = 0;
        g.tick();
        minX = std::min<int>(minX, g.state().TargetX);
        maxX = std::max<int>(maxX, g.state().TargetX);
        minY = std::min<int>(minY, g.state().TargetY);
        maxY = std::max<int>(maxY, g.state().TargetY);
    }
    EXPECT_EQ(g.state().Score, 0);
    EXPECT_EQ(minX, 16);
    EXPECT_EQ(maxX, 383);
    EXPECT_EQ(minY, 16);
    EXPECT_EQ(maxY, 233);
}

TEST_F(GameTest, MoveWrapsEachEdgeOnce)
{
    struct Case
    {
        int x, y, dx, dy, expectX, expectY;
    };
    const Case cases[] = {
        {398, 100, 20, 0, 18, 100}, {5, 100, -20, 0, 385, 100}, {380, 100, 20, 0, 400, 100},
        {400, 100, 0, 0, 400, 100}, {0, 100, 0, 0, 0, 100},     {100, 230, 0, 20, 100, 250},
        {100, 240, 0, 20, 100, 10}, {100, 5, 0, -20, 100, 235}, {100, 250, 0, 0, 100, 250},
        {390, 245, 20, 20, 10, 15}, {0, 0, -2, -2, 398, 248},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " by " << c.dx << "," << c.dy);
        startQuietGame();
        s.PlayerX = static_cast<std::int16_t>(c.x);
        s.PlayerY = static_cast<std::int16_t>(c.y);
        s.PlayerDX = static_cast<std::int16_t>(c.dx);
        s.PlayerDY = static_cast<std::int16_t>(c.dy);
        game.tick();
        EXPECT_EQ(s.PlayerX, c.expectX);
        EXPECT_EQ(s.PlayerY, c.expectY);
        EXPECT_EQ(window.frames.back().px, c.expectX);
        EXPECT_EQ(window.frames.back().py, c.expectY);
    }
}

TEST_F(GameTest, HeldKeyAcceleratesToTheLimitAndTheSpeedStays)
{
    startQuietGame();
    game.keyDown(keys::VK_RIGHT);
    game.keyDown(keys::VK_UP);
    std::vector<int> speeds;
    for (int i = 0; i < 12; ++i) {
        game.tick();
        speeds.push_back(s.PlayerDX);
        EXPECT_EQ(s.PlayerDY, -s.PlayerDX) << "axes accelerate together";
    }
    EXPECT_EQ(speeds, (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 20}));

    game.keyUp(keys::VK_RIGHT);
    game.keyUp(keys::VK_UP);
    for (int i = 0; i < 5; ++i)
        game.tick();
    EXPECT_EQ(s.PlayerDX, 20);
    EXPECT_EQ(s.PlayerDY, -20);

    // From full speed one way to full speed the other in 20 ticks, never past it.
    game.keyDown(keys::VK_LEFT);
    game.keyDown(keys::VK_DOWN);
    for (int i = 0; i < 25; ++i)
        game.tick();
    EXPECT_EQ(s.PlayerDX, -20);
    EXPECT_EQ(s.PlayerDY, 20);
}

TEST_F(GameTest, TargetPlacedOnTheBallIsCaughtInTheSameTickAndStillDrawn)
{
    random.values = {4, 0}; // target at (20, 16): four pixels below the ball at (20, 12)
    game.start();
    game.tick();
    EXPECT_EQ(s.Score, 1);
    EXPECT_EQ(window.score, "1");
    EXPECT_EQ(s.TargetX, 0);
    EXPECT_EQ(s.TargetY, 0);
    ASSERT_EQ(window.frames.size(), 1u);
    EXPECT_EQ(window.frames[0].tx, 20);
    EXPECT_EQ(window.frames[0].ty, 16);

    // The next tick places a fresh target.
    random.values = {300, 200};
    game.tick();
    EXPECT_EQ(s.TargetX, 316);
    EXPECT_EQ(s.TargetY, 216);
    EXPECT_EQ(s.Score, 1);
}

TEST_F(GameTest, CatchNeedsLessThanSixteenOnBothAxes)
{
    struct Case
    {
        int px, py, tx, ty;
        bool caught;
    };
    const Case cases[] = {
        {5, 100, 16, 100, true},   // player left of the target: the distance is signed
        {100, 5, 100, 16, true},   // player above the target
        {0, 0, 16, 16, false},     // 16 away on both axes
        {1, 1, 16, 16, true},      // 15 away on both axes
        {31, 100, 16, 100, true},  // 15 to the right
        {32, 100, 16, 100, false}, // 16 to the right
        {100, 100, 100, 116, false}, {395, 100, 16, 100, false}, // the wrap copy never catches
        {400, 100, 383, 100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ball " << c.px << "," << c.py << " target " << c.tx << "," << c.ty);
        startQuietGame();
        s.PlayerX = static_cast<std::int16_t>(c.px);
        s.PlayerY = static_cast<std::int16_t>(c.py);
        s.TargetX = static_cast<std::uint16_t>(c.tx);
        s.TargetY = static_cast<std::uint16_t>(c.ty);
        game.tick();
        EXPECT_EQ(s.Score, c.caught ? 1 : 0);
        EXPECT_EQ(s.TargetX == 0 && s.TargetY == 0, c.caught);
    }
}

TEST_F(GameTest, AtMostOneCatchPerTick)
{
    // Every target lands on the resting ball: each tick places one and catches it.
    game.start();
    s.PlayerX = 16;
    s.PlayerY = 16;
    for (int tick = 1; tick <= 50; ++tick) {
        random.values = {0, 0};
        game.tick();
        ASSERT_EQ(s.Score, tick);
        ASSERT_EQ(window.score, std::to_string(tick));
    }
}

TEST_F(GameTest, UntouchedBallStaysAtItsStart)
{
    game.start();
    for (int i = 0; i < 1000; ++i)
        game.tick();
    EXPECT_EQ(s.PlayerX, 20);
    EXPECT_EQ(s.PlayerY, 12);
    EXPECT_EQ(s.Score, 0);
}

} // namespace
} // namespace torvimo
