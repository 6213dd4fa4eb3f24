// Menu entries, timers and images in the page.
#include "native.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>

namespace torvimo {

namespace {

// The timers that run, paused or not, and whether the page is out of sight.
std::vector<TTimer *> runningTimers;
bool pageHidden = false;

void arm(TTimer &timer, double now);

void disarm(TTimer::Native &n)
{
    if (n.timeout)
        emscripten_clear_timeout(n.timeout);
    if (n.interval)
        emscripten_clear_interval(n.interval);
    n.timeout = 0;
    n.interval = 0;
}

// A wake-up of the repeating browser timer, which keeps to its own grid from the moment it
// was laid. One that comes early, or late beyond a little, no longer keeps to the timer's own
// grid: it is laid again from the next due tick.
void wokeRepeating(void *data)
{
    TTimer &timer = *static_cast<TTimer *>(data);
    TTimer::Native &n = timer.native();
    if (!n.running || n.paused)
        return;
    const double now = emscripten_get_now();
    if (!n.grid.due(now)) {
        disarm(n);
        arm(timer, now);
        return;
    }
    const bool onTime = n.grid.onTime(now);
    n.grid.advance(now);
    if (!onTime) {
        disarm(n);
        arm(timer, now);
    }
    timer.Fire();
}

// The wake-up for the next due tick: from it on the repeating timer takes over.
void wokeOnce(void *data)
{
    TTimer &timer = *static_cast<TTimer *>(data);
    TTimer::Native &n = timer.native();
    n.timeout = 0;
    if (!n.running || n.paused)
        return;
    const double now = emscripten_get_now();
    if (!n.grid.due(now)) {
        arm(timer, now);
        return;
    }
    n.grid.advance(now);
    n.interval = emscripten_set_interval(wokeRepeating, n.grid.period(), &timer);
    timer.Fire();
}

void arm(TTimer &timer, double now)
{
    TTimer::Native &n = timer.native();
    n.timeout = emscripten_set_timeout(wokeOnce, n.grid.delay(now), &timer);
}

} // namespace

namespace web {

void SetPageHidden(bool hidden)
{
    if (hidden == pageHidden)
        return;
    pageHidden = hidden;
    const double now = emscripten_get_now();
    for (TTimer *timer : runningTimers) {
        TTimer::Native &n = timer->native();
        n.paused = hidden;
        if (hidden) {
            disarm(n);
            n.grid.pause(now);
        } else {
            n.grid.resume(now);
            arm(*timer, now);
        }
    }
}

} // namespace web

TMenuItem::TMenuItem(std::string name, TMainMenu &menu)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    TForm::Native &form = menu.form().native();
    native_->form = &menu.form();
    native_->element = torvimo_menu_item_create(form.menuBar, Name().c_str(), this);
    form.items.push_back(this);
}

TMenuItem::~TMenuItem()
{
    std::erase(native_->form->native().items, this);
    torvimo_element_remove(native_->element);
}

void TMenuItem::applyCaption()
{
    const web::ShownCaption shown = web::ShowCaption(caption_);
    torvimo_menu_item_caption(
        native_->element, shown.text.c_str(),
        shown.accessIndex == std::string::npos ? -1 : static_cast<int>(shown.accessIndex));
    if (!accessibleName_.empty())
        applyAccessibleName();
}

void TMenuItem::applyEnabled()
{
    torvimo_menu_item_enabled(native_->element, enabled_ ? 1 : 0);
    if (this == native_->form->DefaultCommand())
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
    stop();
}

bool TTimer::start()
{
    Native &n = *native_;
    const double now = emscripten_get_now();
    n.grid.start(now, interval_);
    n.running = true;
    n.paused = pageHidden;
    runningTimers.push_back(this);
    if (n.paused)
        n.grid.pause(now);
    else
        n.interval = emscripten_set_interval(wokeRepeating, interval_, this);
    return true;
}

void TTimer::stop()
{
    Native &n = *native_;
    if (!n.running)
        return;
    disarm(n);
    n.running = false;
    std::erase(runningTimers, this);
}

TImage::TImage(std::string name, TForm &form)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    native_->form = &form;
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
    torvimo_image_visible(native_->element, visible_ ? 1 : 0);
    if (visible_)
        Repaint();
}

} // namespace torvimo
