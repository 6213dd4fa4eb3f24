#include "timing.h"

#include <algorithm>

namespace torvimo {

void TickSchedule::start(Clock::time_point now, Clock::duration interval)
{
    interval_ = interval;
    due_ = now + interval;
}

bool TickSchedule::tick(Clock::time_point now)
{
    if (now < due_ - Early)
        return false;
    // A grid point that now has passed, or almost reached, is part of this tick.
    const auto passed = (now + Early - due_) / interval_;
    due_ += (passed + 1) * interval_;
    return true;
}

void TickSchedule::pause(Clock::time_point now)
{
    left_ = std::max(due_ - now, Clock::duration::zero());
}

void TickSchedule::resume(Clock::time_point now)
{
    due_ = now + left_;
}

} // namespace torvimo
