// When a timer ticks, apart from any clock or toolkit: the times are given to it.
#pragma once

#include <chrono>

namespace torvimo {

// A timer's ticks fall on a fixed grid of its interval from the moment it started, however
// late each one ran: a late tick delays none after it, and the timer never drifts.
//
// Grid points that passed while the program could not run (a busy machine, a debugger, a
// suspended laptop) make one tick, and the grid goes on. Making up for each of them with a
// burst of quick ticks would move the ball by all the missed frames in a blink, across the
// field and past targets the player never saw it near; after a stall the player wants the
// game to go on from where it stood.
class TickSchedule
{
public:
    using Clock = std::chrono::steady_clock;

    // How long before its due time a wake-up still counts as the tick: the toolkits' timers
    // count whole milliseconds, and a tick a little early is worth more than another wake-up
    // for the rest of a millisecond.
    static constexpr Clock::duration Early = std::chrono::milliseconds(2);

    // A new grid from now: the first tick is due one interval on.
    void start(Clock::time_point now, Clock::duration interval);
    Clock::time_point due() const { return due_; }
    // Whether a wake-up at now is the tick. If it is, the next tick is due at the first grid
    // point after now.
    bool tick(Clock::time_point now);
    // Paused, the schedule keeps the time left to its next tick; resumed, the next tick comes
    // that long after now.
    void pause(Clock::time_point now);
    void resume(Clock::time_point now);

private:
    Clock::duration interval_{};
    Clock::time_point due_{};
    Clock::duration left_{};
};

} // namespace torvimo
