#include "timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace torvimo {
namespace {

using Clock = TickSchedule::Clock;
using Ms = std::chrono::duration<double, std::milli>;

// An hour after boot and a fraction of a millisecond, as a timer starts at no round time.
const Clock::time_point Origin = Clock::time_point{} + std::chrono::microseconds(3'600'000'400);

Clock::time_point at(double ms)
{
    return Origin + std::chrono::duration_cast<Clock::duration>(Ms(ms));
}

double sinceOrigin(Clock::time_point time)
{
    return Ms(time - Origin).count();
}

constexpr auto Interval = std::chrono::milliseconds(30);

struct Step
{
    enum Kind { Wake, Start, Pause, Resume } kind;
    double at;
    // Wake: whether the wake-up is a tick.
    bool tick;
    // When the next tick is due after the step (not checked after a pause).
    double due;
};

Step wake(double at, bool tick, double due)
{
    return {Step::Wake, at, tick, due};
}
Step start(double at)
{
    return {Step::Start, at, false, at + 30};
}
Step pause(double at)
{
    return {Step::Pause, at, false, 0};
}
Step resume(double at, double due)
{
    return {Step::Resume, at, false, due};
}

struct Case
{
    const char *name;
    std::vector<Step> steps;
};

// A 30 ms timer started at 0; times in milliseconds.
TEST(TickScheduleTest, TicksOnAFixedGridWithOneTickForWhatWasMissed)
{
    const Case cases[] = {
        {"on time", {wake(30, true, 60), wake(60, true, 90), wake(90, true, 120)}},
        {"late by less than a period",
         {wake(41, true, 60), wake(60.7, true, 90), wake(119, true, 150)}},
        {"late by several periods: 30, 60 and 90 make one tick",
         {wake(100, true, 120), wake(120, true, 150)}},
        {"a wake-up within the margin of a later point takes it in", {wake(88.5, true, 120)}},
        {"a stall of seconds", {wake(5000.5, true, 5010), wake(5010, true, 5040)}},
        {"early by less than the margin", {wake(28.5, true, 60), wake(58.1, true, 90)}},
        {"early by more than the margin", {wake(27.5, false, 30), wake(30, true, 60)}},
        {"stop and start again: a new grid",
         {wake(30, true, 60), start(45), wake(60, false, 75), wake(75, true, 105)}},
        {"paused, the clock going on: the time left is kept",
         {wake(30, true, 60), pause(40), resume(60'040, 60'060), wake(60'050, false, 60'060),
          wake(60'060, true, 60'090)}},
        {"paused when a tick was due and had not run: it comes on resuming",
         {pause(31), resume(90'000, 90'000), wake(90'000, true, 90'030)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TickSchedule schedule;
        schedule.start(at(0), Interval);
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.at);
            switch (step.kind) {
            case Step::Wake:
                EXPECT_EQ(schedule.tick(at(step.at)), step.tick);
                break;
            case Step::Start:
                schedule.start(at(step.at), Interval);
                break;
            case Step::Pause:
                schedule.pause(at(step.at));
                continue;
            case Step::Resume:
                schedule.resume(at(step.at));
                break;
            }
            EXPECT_DOUBLE_EQ(sinceOrigin(schedule.due()), step.due);
        }
    }
}

// As the backends arm their timers: to the whole millisecond, rounded up, and each wake-up
// comes 0.9 ms after that besides. No lateness piles up: a 30-second game has its 1000 ticks,
// each within 2 ms of its point on the grid.
TEST(TickScheduleTest, WholeMillisecondWakeUpsDoNotDrift)
{
    TickSchedule schedule;
    schedule.start(at(0), Interval);
    std::vector<double> ticks;
    for (double now = 0; now < 30'000;) {
        now += std::ceil(sinceOrigin(schedule.due()) - now) + 0.9;
        if (schedule.tick(at(now)))
            ticks.push_back(now);
    }
    ASSERT_EQ(ticks.size(), 1000u);
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_NEAR(ticks[i], 30.0 * static_cast<double>(i + 1), 2) << i;
}

} // namespace
} // namespace torvimo
