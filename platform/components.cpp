/*
 * Holds the toolkit-free half of the menu, timer and image components: setters store a value, skip
 * most repeated ones, and call a backend hook to show the change. Running timers sit in one list
 * shared with a pause flag; a wake from the backend or from WakeDue goes through Woke, which asks
 * the schedule whether a tick is due, arms the next one and then runs the handler. Timers must
 * leave that list through stop before their interval changes.
 */
#include "components.h"

#include <algorithm>

namespace torvimo {

TComponent::TComponent(std::string name)
    : name_(std::move(name))
{}

TComponent::~TComponent() = default;

void TMenuItem::setCaption(std::string caption)
{
    if (caption == caption_)
        return;
    caption_ = std::move(caption);
    applyCaption();
}

void TMenuItem::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    applyEnabled();
}

void TMenuItem::setAccessibleName(std::string name)
{
    accessibleName_ = std::move(name);
    applyAccessibleName();
}

TMainMenu::TMainMenu(std::string name, TForm &form)
    : TComponent(std::move(name))
    , form_(form)
{}

TMenuItem &TMainMenu::Add(std::string name)
{
    items_.push_back(std::make_unique<TMenuItem>(std::move(name), *this));
    items_.back()->menu_ = this;
    return *items_.back();
}

bool TMainMenu::IsShortCut(TShortCut shortCut)
{
    // Zero is what an entry without a shortcut holds, so it would otherwise match the first such
    // enabled entry.
    if (shortCut == 0)
        return false;
    for (const auto &item : items_) {
        if (item->ShortCut() == shortCut && item->Enabled()) {
            item->Click();
            return true;
        }
    }
    return false;
}

namespace {

using Clock = TickSchedule::Clock;

// The timers that run, paused or not, and whether they are paused.
std::vector<TTimer *> runningTimers;
bool timersPaused = false;

} // namespace

void TTimer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    if (!enabled) {
        stop();
        enabled_ = false;
        return;
    }
    // With interval 0 the timer counts as enabled but is neither listed nor armed. enabled_ is set
    // last, so a throw from start leaves the timer off.
    if (interval_ > 0)
        start();
    enabled_ = true;
}

void TTimer::setInterval(int ms)
{
    if (ms == interval_)
        return;
    // Off and on again restarts the schedule from now with the new interval.
    const bool running = enabled_;
    setEnabled(false);
    interval_ = ms;
    setEnabled(running);
}

void TTimer::start()
{
    const auto now = Clock::now();
    schedule_.start(now, std::chrono::milliseconds(interval_));
    // While paused, nothing is armed here; Pause(false) arms the listed timers later.
    if (timersPaused)
        schedule_.pause(now);
    else if (!arm(schedule_.due()))
        throw EOutOfResources("Not enough timers available.");
    runningTimers.push_back(this);
}

void TTimer::stop()
{
    // A timer enabled with interval 0 was not listed, so there is nothing to disarm.
    if (std::erase(runningTimers, this) > 0)
        disarm();
}

void TTimer::Woke()
{
    if (!enabled_ || interval_ <= 0 || timersPaused)
        return;
    const bool tick = schedule_.tick(Clock::now());
    // Armed before the handler runs, which may stop the timer.
    arm(schedule_.due());
    if (!tick)
        return;
    RunHandler([this] {
        if (OnTimer)
            OnTimer(this);
    });
}

std::chrono::milliseconds TTimer::untilDue(Clock::time_point due)
{
    return std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
}

void TTimer::WakeDue()
{
    const auto now = Clock::now();
    // By index: a handler may stop and start timers, or show a message box whose own loop
    // wakes them meanwhile.
    for (std::size_t i = 0; i < runningTimers.size() && !timersPaused; ++i) {
        if (runningTimers[i]->schedule_.due() <= now)
            runningTimers[i]->Woke();
    }
}

void TTimer::Pause(bool paused)
{
    if (paused == timersPaused)
        return;
    timersPaused = paused;
    const auto now = Clock::now();
    for (TTimer *timer : runningTimers) {
        if (paused) {
            timer->disarm();
            timer->schedule_.pause(now);
        } else {
            // Resumed first, because arm needs the due time that the resumed schedule gives.
            timer->schedule_.resume(now);
            timer->arm(timer->schedule_.due());
        }
    }
}

TCanvas &TImage::Canvas()
{
    if (!canvas_) {
        // The size is taken from the bounds at this moment, so set them before the first drawing.
        canvas_.emplace(bounds_.Right - bounds_.Left, bounds_.Bottom - bounds_.Top);
        canvasMade();
    }
    return *canvas_;
}

void TImage::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    applyVisible();
}

void TImage::setBounds(int left, int top, int width, int height)
{
    bounds_ = {left, top, left + std::max(width, 0), top + std::max(height, 0)};
    applyBounds();
}

void TImage::setAccessibleName(std::string name)
{
    accessibleName_ = std::move(name);
    applyAccessibleName();
}

} // namespace torvimo
