#include "canvas_surface.h"
#include "drawing_window.h"
#include "game.h"
#include "playfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

namespace torvimo {

void PrintTo(const TRect &r, std::ostream *os)
{
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

namespace {

using colors::clBlack;
using colors::clLime;
using colors::clRed;
using colors::clWhite;
using test::CanvasSurface;
using test::CountColor;

constexpr int DiscArea = 208; // pixels of a 16-pixel disc

// The columns a colour covers on one row: {first, last + 1}, or {0, 0} for none.
std::pair<int, int> RowSpan(const TCanvas &canvas, int y, TColor color)
{
    int first = -1, last = -1;
    for (int x = 0; x < canvas.width(); ++x) {
        if (canvas.pixel(x, y) == color) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
}

TEST(Canvas, EllipseInABoxOfSixteenIsASymmetricSolidDisc)
{
    TCanvas canvas(40, 40);
    canvas.Pen.Color = clLime;
    canvas.Brush.Color = clLime;
    canvas.Ellipse(10, 20, 26, 36);

    int area = 0;
    for (int y = 0; y < 40; ++y) {
        const auto [first, end] = RowSpan(canvas, y, clLime);
        const int width = end - first;
        area += width;
        if (y < 20 || y >= 36) {
            EXPECT_EQ(width, 0) << "row " << y;
            continue;
        }
        // Solid rows, centred on the box, mirrored top to bottom.
        EXPECT_EQ(CountColor(canvas, clLime, {0, y, 40, y + 1}), width) << "row " << y;
        EXPECT_EQ(first - 10, 26 - end) << "row " << y;
        EXPECT_EQ(RowSpan(canvas, 20 + 35 - y, clLime), RowSpan(canvas, y, clLime));
    }
    EXPECT_EQ(RowSpan(canvas, 27, clLime), (std::pair{10, 26})); // 16 across
    EXPECT_EQ(RowSpan(canvas, 20, clLime), (std::pair{15, 21})); // rounded top
    EXPECT_EQ(area, DiscArea);
}

// Boxes of one size share their rows; a box drawn after others of the same or another size
// comes out as on a fresh canvas, wherever it lies.
TEST(Canvas, EllipseDoesNotDependOnWhatWasDrawnBefore)
{
    const TRect boxes[] = {{10, 20, 26, 36}, {-7, 30, 9, 46}, {3, 3, 13, 9},
                           {50, -5, 66, 11}, {0, 0, 30, 100}, {40, 50, 56, 66}};
    TCanvas shared(80, 80);
    for (const TRect &box : boxes) {
        SCOPED_TRACE(box.Left);
        TCanvas fresh(80, 80);
        for (TCanvas *canvas : {&shared, &fresh}) {
            canvas->Brush.Color = clBlack;
            canvas->FillRect(canvas->ClipRect());
            canvas->Pen.Color = clRed;
            canvas->Brush.Color = clLime;
            canvas->Ellipse(box.Left, box.Top, box.Right, box.Bottom);
        }
        EXPECT_TRUE(std::equal(fresh.bits(), fresh.bits() + 80 * 80, shared.bits()));
        EXPECT_GT(CountColor(shared, clLime, {0, 0, 80, 80}), 0);
    }
}

TEST(Canvas, EllipseOutlinesWithThePenAndFillsWithTheBrush)
{
    TCanvas canvas(20, 20);
    canvas.Pen.Color = clRed;
    canvas.Brush.Color = clLime;
    canvas.Ellipse(0, 0, 16, 16);
    EXPECT_EQ(canvas.pixel(8, 8), clLime);
    EXPECT_EQ(canvas.pixel(0, 8), clRed);
    EXPECT_EQ(canvas.pixel(8, 0), clRed);
    EXPECT_EQ(canvas.pixel(0, 0), clWhite);
    EXPECT_EQ(CountColor(canvas, clRed, {0, 0, 20, 20}) +
                  CountColor(canvas, clLime, {0, 0, 20, 20}),
              DiscArea);
}

TEST(Canvas, DrawingIsClippedToTheBitmap)
{
    TCanvas canvas(10, 10);
    canvas.Brush.Color = clRed;
    canvas.FillRect({-5, -5, 3, 100});
    EXPECT_EQ(CountColor(canvas, clRed, {0, 0, 10, 10}), 30);

    canvas.Pen.Color = clLime;
    canvas.Brush.Color = clLime;
    canvas.Ellipse(-8, -8, 8, 8); // a quarter of the disc lies inside
    EXPECT_EQ(CountColor(canvas, clLime, {0, 0, 10, 10}), DiscArea / 4);
    canvas.Ellipse(-100000, -100000, -99984, -99984); // far outside: nothing, no fault
    canvas.Ellipse(5, 5, 5, 9);                       // empty box
    EXPECT_EQ(CountColor(canvas, clLime, {0, 0, 10, 10}), DiscArea / 4);
}

TEST(Canvas, CopyRectCopiesOneToOneAndClipsAtBothBitmaps)
{
    TCanvas source(4, 3);
    source.Brush.Color = clRed;
    source.FillRect({1, 1, 2, 2});
    TCanvas dest(5, 5);
    dest.Brush.Color = clBlack;
    dest.FillRect(dest.ClipRect());

    dest.CopyRect({2, 3, 6, 6}, source, {0, 0, 4, 3}); // hangs over the right and bottom edges
    EXPECT_EQ(dest.pixel(3, 4), clRed);
    EXPECT_EQ(CountColor(dest, clRed, {0, 0, 5, 5}), 1);
    EXPECT_EQ(CountColor(dest, clWhite, {0, 0, 5, 5}), 3 * 2 - 1);
    EXPECT_EQ(dest.pixel(1, 3), clBlack);

    TCanvas whole(4, 3);
    whole.CopyRect(whole.ClipRect(), source, source.ClipRect());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(whole.pixel(x, y), source.pixel(x, y));
}

class PlayfieldTest : public ::testing::Test
{
protected:
    CanvasSurface visible;
    CanvasSurface hidden;
    Playfield field{visible, hidden};

    const TCanvas &shown() const { return visible.canvas(); }
};

TEST_F(PlayfieldTest, BlankFrameIsAllBlackAndShown)
{
    field.blankFrame();
    EXPECT_EQ(CountColor(shown(), clBlack), 400 * 250);
    EXPECT_EQ(visible.repaints, 1);
}

TEST_F(PlayfieldTest, FrameShowsTheTargetAndTheBallOnBlack)
{
    field.drawFrame(100, 50, 200, 150);
    EXPECT_EQ(CountColor(shown(), clRed, {100, 50, 116, 66}), DiscArea);
    EXPECT_EQ(CountColor(shown(), clLime, {200, 150, 216, 166}), DiscArea);
    EXPECT_EQ(CountColor(shown(), clBlack), 400 * 250 - 2 * DiscArea);
    EXPECT_EQ(visible.repaints, 1);

    // The next frame starts from black again: no trail.
    field.drawFrame(300, 100, 20, 12);
    EXPECT_EQ(CountColor(shown(), clBlack), 400 * 250 - 2 * DiscArea);
    EXPECT_EQ(shown().pixel(208, 158), clBlack);
}

TEST_F(PlayfieldTest, BallCoversTheTarget)
{
    field.drawFrame(100, 100, 108, 100);
    EXPECT_EQ(CountColor(shown(), clLime), DiscArea);
    EXPECT_EQ(shown().pixel(112, 108), clLime);
    EXPECT_EQ(shown().pixel(101, 108), clRed);
}

TEST_F(PlayfieldTest, BallPastAnEdgeShowsWhole)
{
    // From 385 the ball is split across the edge; at 400 only its copy shows. Either way
    // all of it is on screen.
    for (int p = 380; p <= 400; ++p) {
        SCOPED_TRACE(p);
        field.drawFrame(100, 100, p, 60);
        EXPECT_EQ(CountColor(shown(), clLime), DiscArea);
        EXPECT_EQ(CountColor(shown(), clLime, {0, 60, 16, 76}) > 0, p > 384);
    }
    for (int p = 225; p <= 250; ++p) {
        SCOPED_TRACE(p);
        field.drawFrame(100, 100, 60, p);
        EXPECT_EQ(CountColor(shown(), clLime), DiscArea);
        EXPECT_EQ(CountColor(shown(), clLime, {60, 0, 76, 16}) > 0, p > 234);
    }
}

TEST_F(PlayfieldTest, NoThirdCopyInTheOppositeCorner)
{
    field.drawFrame(100, 100, 392, 242);
    EXPECT_EQ(CountColor(shown(), clLime, {0, 0, 8, 8}), 0);
    EXPECT_GT(CountColor(shown(), clLime, {392, 242, 400, 250}), 0);
    EXPECT_GT(CountColor(shown(), clLime, {0, 242, 8, 250}), 0);
    EXPECT_GT(CountColor(shown(), clLime, {392, 0, 400, 8}), 0);
    EXPECT_EQ(CountColor(shown(), clLime), DiscArea * 3 / 4);
}

struct MoveCase
{
    const char *name;
    int before[4]; // tx, ty, px, py
    int after[4];
    std::vector<TRect> repainted;
};

// After the first frame only the squares that changed are redrawn, copied and repainted,
// and the frame is the same as when drawn whole.
TEST_F(PlayfieldTest, AFrameRepaintsOnlyTheSquaresThatChanged)
{
    const MoveCase cases[] = {
        {"ball moved away from where it was",
         {100, 50, 200, 150},
         {100, 50, 220, 150},
         {{200, 150, 216, 166}, {220, 150, 236, 166}}},
        {"ball moved a little: one area",
         {100, 50, 200, 150},
         {100, 50, 202, 148},
         {{200, 148, 218, 166}}},
        {"ball left the target it covered",
         {100, 100, 108, 100},
         {100, 100, 128, 100},
         {{100, 100, 124, 116}, {128, 100, 144, 116}}},
        {"ball wrapped from the right edge",
         {300, 50, 396, 150},
         {300, 50, 10, 150},
         {{0, 150, 26, 166}, {396, 150, 400, 166}}},
        {"target drawn onto a ball that stays: the ball again on top",
         {300, 50, 100, 100},
         {104, 100, 100, 100},
         {{100, 100, 120, 116}, {300, 50, 316, 66}}},
    };
    TCanvas expected(400, 250);
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        field.blankFrame();
        field.drawFrame(c.before[0], c.before[1], c.before[2], c.before[3]);
        const int wholeRepaints = visible.wholeRepaints;
        field.drawFrame(c.after[0], c.after[1], c.after[2], c.after[3]);
        EXPECT_EQ(visible.wholeRepaints, wholeRepaints);
        std::vector<TRect> areas(visible.lastAreas().begin(), visible.lastAreas().end());
        std::sort(areas.begin(), areas.end(),
                  [](const TRect &a, const TRect &b) { return a.Left < b.Left; });
        EXPECT_EQ(areas, c.repainted);
        test::DrawWholeFrame(expected, c.after[0], c.after[1], c.after[2], c.after[3]);
        EXPECT_TRUE(std::equal(expected.bits(), expected.bits() + 400 * 250, shown().bits()));
    }

    // Nothing moved: nothing to repaint.
    const int repaints = visible.repaints;
    field.drawFrame(104, 100, 100, 100);
    EXPECT_EQ(visible.repaints, repaints);
}

// Thousands of ticks of real games: random steering, two targets in three placed within
// reach of the ball so that it catches many, the ball now and then moved into the bottom-right
// corner, and Start at random moments, also during a game. After every tick both images
// must be the whole redraw and every changed pixel must have been repainted.
TEST(FrameDamage, RandomGamesShowWhatAWholeRedrawShows)
{
    std::mt19937 rng(2024);
    const auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    test::DrawingWindow window;
    const GameState *placing = nullptr;
    Game game(window, [&](int n) {
        if (below(3) == 0)
            return below(n);
        const int ball = n == 368 ? placing->PlayerX : placing->PlayerY;
        return std::clamp(ball - 16 + below(25) - 12, 0, n - 1);
    });
    GameState &s = game.state();
    placing = &s;

    int catches = 0;
    int corners = 0;
    game.start();
    for (int i = 0; i < 6000; ++i) {
        const int r = below(1000);
        if (r < 3) {
            game.start();
        } else if (r < 18) {
            s.PlayerX = static_cast<std::int16_t>(376 + below(25));
            s.PlayerY = static_cast<std::int16_t>(226 + below(25));
        } else if (r < 100) {
            const auto key = static_cast<std::uint16_t>(keys::VK_LEFT + below(4));
            r % 2 ? game.keyDown(key) : game.keyUp(key);
        }
        const int score = s.Score;
        game.tick();
        catches += s.Score > score;
        corners += s.PlayerX > 384 && s.PlayerY > 234;
        ASSERT_EQ(window.fault, "") << "tick " << i;
    }
    EXPECT_GT(catches, 50);
    EXPECT_GT(corners, 50);
    EXPECT_GT(window.blankFrames, 5);
    EXPECT_LE(window.visible.wholeRepaints, 2 * window.blankFrames);
}

} // namespace
} // namespace torvimo
