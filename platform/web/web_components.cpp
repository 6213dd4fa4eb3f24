// Menu entries, timers and images in the page.
#include "native.h"

#include <emscripten/eventloop.h>

namespace torvimo {

namespace {

using Clock = TickSchedule::Clock;

// How late a wake-up may come for its due time and still be on the timer's grid: the browser
// wakes its timers some tenths of a millisecond late, more on a busy machine.
constexpr Clock::duration Late = std::chrono::milliseconds(4);

void woke(void *data)
{
    TTimer &timer = *static_cast<TTimer *>(data);
    TTimer::Native &n = timer.native();
    n.timeout = 0;
    n.waking = true;
    timer.Woke();
    n.waking = false;
}

} // namespace

TMenuItem::TMenuItem(std::string name, TMainMenu &menu)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    native_->element = torvimo_menu_item_create(menu.form().native().menuBar, Name().c_str(), this);
}

TMenuItem::~TMenuItem()
{
    torvimo_element_remove(native_->element);
}

void TMenuItem::applyCaption()
{
    const ShownCaption shown = ShowCaption(caption_);
    torvimo_menu_item_caption(
        native_->element, shown.text.c_str(),
        shown.accessIndex == std::string::npos ? -1 : static_cast<int>(shown.accessIndex));
    if (!accessibleName_.empty())
        applyAccessibleName();
}

void TMenuItem::applyEnabled()
{
    torvimo_menu_item_enabled(native_->element, enabled_ ? 1 : 0);
    if (this == menu_->form().DefaultCommand())
        torvimo_command_enabled(enabled_ ? 1 : 0);
}

void TMenuItem::applyAccessibleName()
{
    torvimo_element_label(native_->element,
                          web::AccessibleLabel(accessibleName_, caption_).c_str());
}

TTimer::TTimer(std::string name)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{}

TTimer::~TTimer()
{
    setEnabled(false);
}

// While wake-ups come on time, the next tick, one interval on, is the browser's repeating
// timer's, laid once. Any other due time (the first tick, one after a pause or a stall, a
// wake-up early or late) gets a timeout in whole milliseconds.
bool TTimer::arm(Clock::time_point due)
{
    Native &n = *native_;
    const auto interval = std::chrono::milliseconds(interval_);
    const bool next = n.waking && due == n.due + interval && Clock::now() <= n.due + Late;
    n.due = due;
    if (next && n.interval)
        return true;
    disarm();
    if (next)
        n.interval = emscripten_set_interval(woke, static_cast<double>(interval.count()), this);
    else
        n.timeout = emscripten_set_timeout(woke, static_cast<double>(untilDue(due).count()), this);
    return true;
}

void TTimer::disarm()
{
    Native &n = *native_;
    if (n.timeout)
        emscripten_clear_timeout(n.timeout);
    if (n.interval)
        emscripten_clear_interval(n.interval);
    n.timeout = 0;
    n.interval = 0;
}

TImage::TImage(std::string name, TForm &form)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    native_->element = torvimo_image_create(form.native().client, Name().c_str());
}

TImage::~TImage()
{
    torvimo_element_remove(native_->element);
}

void TImage::canvasMade()
{
    torvimo_image_bitmap(native_->element, canvas_->width(), canvas_->height());
    Repaint();
}

void TImage::Repaint()
{
    if (!canvas_)
        return;
    const TRect whole = canvas_->ClipRect();
    Repaint(std::span<const TRect>(&whole, 1));
}

// Only the areas that changed go to the page's canvas, which shows them at the next frame.
void TImage::Repaint(std::span<const TRect> areas)
{
    if (!visible_ || !canvas_)
        return;
    Native &n = *native_;
    for (const TRect &area : areas) {
        const TRect put = web::ToImageData(*canvas_, area, n.rgba);
        if (put.Right > put.Left && put.Bottom > put.Top)
            torvimo_image_put(n.element, n.rgba.data(), put.Left, put.Top, put.Right - put.Left,
                              put.Bottom - put.Top);
    }
}

void TImage::applyAccessibleName()
{
    torvimo_element_label(native_->element, accessibleName_.c_str());
}

void TImage::applyBounds()
{
    torvimo_image_bounds(native_->element, bounds_.Left, bounds_.Top, bounds_.Right - bounds_.Left,
                         bounds_.Bottom - bounds_.Top);
}

// A hidden image shows nothing; shown again, it shows its whole bitmap.
void TImage::applyVisible()
{
    torvimo_element_visible(native_->element, visible_ ? 1 : 0);
    if (visible_)
        Repaint();
}

} // namespace torvimo
