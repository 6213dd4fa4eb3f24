// Gamepads steer as the arrow keys do, on every platform: the d-pad and the left stick past
// half way hold the arrows, eight ways, and Start or A confirms (the open box's OK, else the
// window's default command). A backend reads its pads and hands each reading here; what the
// window is told is decided here alone. No toolkit here.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace torvimo {

// One pad's controls in the common layout, as its backend read them.
struct PadState
{
    // The left stick, each axis from -1 to 1: right and down are positive.
    double stickX = 0;
    double stickY = 0;
    bool left = false;
    bool up = false;
    bool right = false;
    bool down = false;
    bool start = false;
    bool a = false;

    bool operator==(const PadState &) const = default;
};

// A stick's axis as the pads' libraries give it, -32768 to 32767, from -1 to 1, the same
// length of travel either way.
double StickAxis(std::int16_t value);

class Gamepads
{
public:
    // How far a stick must lean before it holds an arrow; a stick at rest drifts a little.
    static constexpr double StickHold = 0.5;

    using HoldFn = std::function<void(std::uint16_t key, bool down)>;
    using ConfirmFn = std::function<void()>;
    // hold gets the arrows' virtual-key codes; TForm::Hold and TForm::Confirm are meant.
    Gamepads(HoldFn hold, ConfirmFn confirm);

    // A pad's state, read whenever it may have changed. An arrow is held while any pad holds
    // it, by its d-pad or its stick, and lets go when none does. A pad read for the first
    // time counts as come.
    void Read(int pad, const PadState &state);
    // A pad came or went. Every arrow lets go, whatever held it: a pad that went sends no
    // more releases, and a key's own release may be lost in the change. What a pad holds at
    // that moment counts again only once it has let go, so nothing is held by surprise.
    void Connected(int pad);
    void Lost(int pad);
    bool Any() const { return !pads_.empty(); }

private:
    struct Pad
    {
        int id;
        unsigned arrows = 0;
        bool confirm = false;
        // Read since it came: what it holds before that is stale.
        bool read = false;
    };
    Pad *find(int pad);
    void changed();
    void update();

    HoldFn hold_;
    ConfirmFn confirm_;
    std::vector<Pad> pads_;
    // Bit i is the arrow of virtual-key code 37 + i: left, up, right, down.
    unsigned held_ = 0;
    unsigned stale_ = 0;
    bool confirmStale_ = false;
    bool confirmed_ = false;
};

} // namespace torvimo
