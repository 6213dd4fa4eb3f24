// Feeds the headless game arbitrary sequences of events and stops at the first broken rule
// or the first frame that differs from the whole redraw.
//
// Input: eight bytes seed the random numbers; then each byte is an event. Values 0..39 are
// frame ticks, 40..47 clock ticks, 48..55 Start, 56..59 a whole second (33 frame ticks and
// a clock tick, so that short inputs reach the end of a game); the rest are key-downs and
// key-ups whose code is the next two bytes.
#include "drawing_window.h"
#include "game_driver.h"
#include "rtl.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace torvimo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::uint64_t seed = 0;
    const std::size_t seedBytes = size < sizeof seed ? size : sizeof seed;
    std::memcpy(&seed, data, seedBytes);
    RandSeed(seed);
    test::GameDriver<test::DrawingWindow> driver(Random);
    // A whole comparison costs as much as hundreds of ticks; between them only the squares
    // where balls were or are are compared.
    driver.window.wholeEvery = 64;

    const auto deliver = [&driver](test::Event event, std::uint16_t key) {
        std::string broken = driver.deliver(event, key);
        if (broken.empty())
            broken = driver.window.fault;
        if (!broken.empty()) {
            std::fprintf(stderr, "broken rule: %s\n", broken.c_str());
            std::abort();
        }
    };

    for (std::size_t i = seedBytes; i < size; ++i) {
        const std::uint8_t op = data[i];
        if (op < 40) {
            deliver(test::Event::FrameTick, 0);
        } else if (op < 48) {
            deliver(test::Event::ClockTick, 0);
        } else if (op < 56) {
            deliver(test::Event::Start, 0);
        } else if (op < 60) {
            for (int tick = 0; tick < 33; ++tick)
                deliver(test::Event::FrameTick, 0);
            deliver(test::Event::ClockTick, 0);
        } else {
            std::uint16_t key = 0;
            if (i + 2 < size) {
                key = static_cast<std::uint16_t>(data[i + 1] | data[i + 2] << 8);
                i += 2;
            }
            deliver(op % 2 ? test::Event::KeyUp : test::Event::KeyDown, key);
        }
    }
    return 0;
}
