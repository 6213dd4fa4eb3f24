// A whole game, ticks, catches, keys and the clock, allocates nothing from the heap once
// it has started, up to the text of its result. This program counts every allocation made
// through operator new.
#include "game.h"
#include "headless_window.h"
#include "rtl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
bool counting = false;
long allocations = 0;
} // namespace

void *operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace torvimo {
namespace {

TEST(Allocation, AGameAllocatesNothingAfterStart)
{
    RandSeed(3);
    test::HeadlessWindow window;
    Game game(window, Random);
    game.start();

    counting = true;
    int frames = 0;
    for (int ms = 1; window.frameTimer || window.clockTimer; ++ms) {
        // Steer in a slow zigzag so that the ball sweeps the field and catches targets.
        if (ms % 1500 == 0) {
            const bool right = (ms / 1500) % 2;
            game.keyUp(right ? keys::VK_LEFT : keys::VK_RIGHT);
            game.keyDown(right ? keys::VK_RIGHT : keys::VK_LEFT);
            game.keyDown(keys::VK_DOWN);
        }
        if (window.frameTimer && ms % 30 == 0) {
            game.tick();
            ++frames;
        }
        if (window.clockTimer && ms % 1000 == 0) {
            // The last clock tick builds the result message: that text may allocate.
            counting = game.state().TimeLeft > 1;
            game.clockTick();
        }
    }
    counting = false;

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frames, 1000);
    EXPECT_EQ(window.results, 1);
    EXPECT_GT(game.state().Score, 0) << "the catch path ran";
}

} // namespace
} // namespace torvimo
