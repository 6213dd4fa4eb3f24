// The cost of one frame tick against the cost of one copy of a whole frame, which a tick
// that redraws and copies only the changed squares should stay far below.
#include "game.h"
#include "headless_window.h"
#include "rtl.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace torvimo;

// A game with the ball at full speed, Right and Down held, so that every tick moves it.
class FlyingGame
{
public:
    explicit FlyingGame(test::HeadlessWindow &window)
        : game_(window, Random)
    {
        RandSeed(1);
        game_.start();
        game_.keyDown(keys::VK_RIGHT);
        game_.keyDown(keys::VK_DOWN);
    }

    void tick() { game_.tick(); }

private:
    Game game_;
};

// One whole tick as the game runs it: the rules, then only the squares that changed redrawn
// on the hidden canvas and copied onto the visible one.
void BM_Tick(benchmark::State &state)
{
    test::HeadlessWindow window;
    FlyingGame game(window);
    for (auto _ : state) {
        game.tick();
        benchmark::DoNotOptimize(window.visible.canvas().bits());
    }
}
BENCHMARK(BM_Tick);

// The same tick with the frame drawn from a black field up and copied whole, for reference.
class WholeRedrawWindow : public test::HeadlessWindow
{
public:
    void drawFrame(int tx, int ty, int px, int py) override
    {
        playfield.redrawFrame(tx, ty, px, py);
    }
};

void BM_TickWholeRedraw(benchmark::State &state)
{
    WholeRedrawWindow window;
    FlyingGame game(window);
    for (auto _ : state) {
        game.tick();
        benchmark::DoNotOptimize(window.visible.canvas().bits());
    }
    state.SetBytesProcessed(state.iterations() * 400 * 250 * 4);
}
BENCHMARK(BM_TickWholeRedraw);

// The floor of one present: a plain copy of a 400 x 250 frame of 32-bit pixels.
void BM_FrameCopyLimit(benchmark::State &state)
{
    std::vector<std::uint32_t> from(400 * 250, 0xFF000000), to(400 * 250);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 400 * 250 * 4);
}
BENCHMARK(BM_FrameCopyLimit);

// The parts of a frame, to see where the time goes.
void BM_FillFrame(benchmark::State &state)
{
    TCanvas canvas(400, 250);
    canvas.Brush.Color = colors::clBlack;
    for (auto _ : state) {
        canvas.FillRect(canvas.ClipRect());
        benchmark::DoNotOptimize(canvas.bits());
    }
}
BENCHMARK(BM_FillFrame);

void BM_Ellipse(benchmark::State &state)
{
    TCanvas canvas(400, 250);
    canvas.Pen.Color = canvas.Brush.Color = colors::clLime;
    for (auto _ : state) {
        canvas.Ellipse(200, 100, 216, 116);
        benchmark::DoNotOptimize(canvas.bits());
    }
}
BENCHMARK(BM_Ellipse);

} // namespace

BENCHMARK_MAIN();
