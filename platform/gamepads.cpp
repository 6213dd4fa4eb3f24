/*
 * Merges the connected pads into one set of arrow bits and one confirm flag. Read() stores a pad's
 * reading, then update() compares the merged state with held_ and passes on the differences. When
 * a pad comes or goes, changed() releases the arrows and marks what is held as stale, which
 * update() masks out until it is let go.
 */
#include "gamepads.h"

#include <algorithm>

namespace torvimo {
namespace {

constexpr std::uint16_t FirstArrow = 37;
constexpr int Arrows = 4;

unsigned arrowsOf(const PadState &s)
{
    const bool lean[Arrows] = {
        s.stickX<-Gamepads::StickHold, s.stickY<-Gamepads::StickHold, s.stickX> Gamepads::StickHold,
                 s.stickY>
            Gamepads::StickHold};
    const bool pad[Arrows] = {s.left, s.up, s.right, s.down};
    unsigned bits = 0;
    for (int i = 0; i < Arrows; ++i) {
        if (lean[i] || pad[i])
            bits |= 1u << i;
    }
    return bits;
}

} // namespace

double StickAxis(std::int16_t value)
{
    // -32768 / 32767.0 falls just below -1, so the low end is clamped.
    return std::max(-1.0, value / 32767.0);
}

Gamepads::Gamepads(HoldFn hold, ConfirmFn confirm)
    : hold_(std::move(hold))
    , confirm_(std::move(confirm))
{}

Gamepads::Pad *Gamepads::find(int pad)
{
    const auto it =
        std::find_if(pads_.begin(), pads_.end(), [&](const Pad &p) { return p.id == pad; });
    return it == pads_.end() ? nullptr : &*it;
}

void Gamepads::Read(int pad, const PadState &state)
{
    Pad *p = find(pad);
    if (!p) {
        Connected(pad);
        p = find(pad);
    }
    p->arrows = arrowsOf(state);
    p->confirm = state.start || state.a;
    // Connected() could not know what the new pad holds, so its first reading is added to the
    // stale bits here.
    if (!p->read) {
        p->read = true;
        stale_ |= p->arrows;
        confirmStale_ = confirmStale_ || p->confirm;
    }
    update();
}

void Gamepads::Connected(int pad)
{
    if (!find(pad))
        pads_.push_back(Pad{pad});
    changed();
}

void Gamepads::Lost(int pad)
{
    std::erase_if(pads_, [&](const Pad &p) { return p.id == pad; });
    changed();
}

void Gamepads::changed()
{
    held_ = 0;
    stale_ = 0;
    confirmStale_ = false;
    for (const Pad &p : pads_) {
        stale_ |= p.arrows;
        confirmStale_ = confirmStale_ || p.confirm;
    }
    for (int i = 0; i < Arrows; ++i)
        hold_(static_cast<std::uint16_t>(FirstArrow + i), false);
}

void Gamepads::update()
{
    unsigned now = 0;
    bool confirm = false;
    for (const Pad &p : pads_) {
        now |= p.arrows;
        confirm = confirm || p.confirm;
    }
    // A stale bit lasts while some pad still holds that arrow; after that a new press counts.
    stale_ &= now;
    confirmStale_ = confirmStale_ && confirm;
    now &= ~stale_;
    confirm = confirm && !confirmStale_;

    const unsigned was = held_;
    held_ = now;
    // Arrows let go before others go down, as a thumb rolls from one to the next.
    for (int i = 0; i < Arrows; ++i) {
        if (was & ~now & (1u << i))
            hold_(static_cast<std::uint16_t>(FirstArrow + i), false);
    }
    for (int i = 0; i < Arrows; ++i) {
        if (now & ~was & (1u << i))
            hold_(static_cast<std::uint16_t>(FirstArrow + i), true);
    }
    const bool press = confirm && !confirmed_;
    // Set before the call, so that a reading made while confirm_() runs does not count the same
    // press twice.
    confirmed_ = confirm;
    if (press)
        confirm_();
}

} // namespace torvimo
