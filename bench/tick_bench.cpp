// The cost of one frame tick against the cost of the one copy every frame must make.
#include "game.h"
#include "headless_window.h"
#include "rtl.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace torvimo;

// One whole tick as the game runs it: the rules, the frame composed on the hidden canvas
// and copied onto the visible one. The ball flies at full speed with Right and Down held.
void BM_Tick(benchmark::State &state)
{
    RandSeed(1);
    test::HeadlessWindow window;
    Game game(window, Random);
    game.start();
    game.keyDown(keys::VK_RIGHT);
    game.keyDown(keys::VK_DOWN);
    for (auto _ : state) {
        game.tick();
        benchmark::DoNotOptimize(window.visible.canvas().bits());
    }
    state.SetBytesProcessed(state.iterations() * 400 * 250 * 4);
}
BENCHMARK(BM_Tick);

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
