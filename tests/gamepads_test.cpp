/*
 * Drives Gamepads with scripted pad readings, arrivals and losses, and compares what each step
 * tells the window with an expected string. PadLog turns the two callbacks into short text, and
 * the Step variant lets one table mix the three kinds of input in order. Each case starts with a
 * fresh PadLog, and the log is emptied after each step, so a string covers that step alone. The
 * remaining tests pin the scaling of raw stick values and whether any pad is present.
 */
#include "gamepads.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace torvimo {
namespace {

// What the window was told, in order: "L+" for Left held, "U-" for Up let go, "OK" for a
// confirm.
class PadLog
{
public:
    Gamepads pads{[this](std::uint16_t key, bool down) { hold(key, down); },
                  [this] { log_ += "OK "; }};

    std::string take() { return std::exchange(log_, {}); }

private:
    void hold(std::uint16_t key, bool down)
    {
        // These checks guard the index below: 37 to 40 map onto the four letters, so 39 gives
        // index 2, R. A failed ASSERT leaves only this function, and the case goes on.
        ASSERT_GE(key, 37);
        ASSERT_LE(key, 40);
        log_ += std::string(1, "LURD"[key - 37]) + (down ? "+ " : "- ");
    }
    std::string log_;
};

PadState dpad(bool left, bool up, bool right, bool down)
{
    // Fields not set here keep their defaults, which read as nothing held and the stick at rest.
    PadState s;
    s.left = left;
    s.up = up;
    s.right = right;
    s.down = down;
    return s;
}

PadState stick(double x, double y)
{
    PadState s;
    s.stickX = x;
    s.stickY = y;
    return s;
}

PadState button(bool start, bool a)
{
    PadState s;
    s.start = start;
    s.a = a;
    return s;
}

struct Read
{
    int pad;
    PadState state;
};
struct Come
{
    int pad;
};
struct Gone
{
    int pad;
};
using Step = std::variant<Read, Come, Gone>;

// Told when a pad is first heard of or is lost, even if no arrow was held. A first Read counts as
// an arrival, so Come is optional.
constexpr char AllGo[] = "L- U- R- D- ";

TEST(GamepadTest, PadsHoldTheArrowsAsKeysDo)
{
    const PadState rest;
    struct Case
    {
        const char *what;
        std::vector<Step> steps;
        // What each step told the window.
        std::vector<std::string> told;
    };
    // In the stick case 0.5 exactly lets Left go while 0.51 keeps Down, so a hold needs more than
    // half. When pad 0 is lost while pad 1 holds Up, Up is released too and the next reading that
    // still holds it tells nothing; it takes a rest and a new press to get U+. Start and A act as
    // one button shared by the pads: OK comes only when neither was held on either pad before.
    const Case cases[] = {
        {"the d-pad holds and lets go",
         {Come{0}, Read{0, rest}, Read{0, dpad(false, false, true, false)}, Read{0, rest}},
         {AllGo, "", "R+ ", "R- "}},
        {"a reading that changes nothing tells nothing",
         {Read{0, dpad(true, false, false, false)}, Read{0, dpad(true, false, false, false)}},
         {AllGo, ""}},
        {"the stick past half way, eight ways; short of it, nothing",
         {Read{0, rest}, Read{0, stick(0.45, -0.45)}, Read{0, stick(-0.75, 0.75)},
          Read{0, stick(0.5, 0.51)}, Read{0, rest}},
         {AllGo, "", "L+ D+ ", "L- ", "D- "}},
        {"a thumb rolling round lets go before it presses",
         {Read{0, rest}, Read{0, dpad(false, true, false, false)},
          Read{0, dpad(false, false, true, false)}},
         {AllGo, "U+ ", "U- R+ "}},
        {"an arrow held by the d-pad and the stick goes up when neither holds it",
         {Read{0, rest}, Read{0, dpad(true, false, false, false)},
          Read{0,
               [] {
                   PadState s = stick(-1, 0);
                   // Both sources hold Left in this one reading, so dropping the d-pad in the next
                   // tells nothing, and L- waits for the rest.
                   s.left = true;
                   return s;
               }()},
          Read{0, stick(-1, 0)}, Read{0, rest}},
         {AllGo, "L+ ", "", "", "L- "}},
        {"two pads: an arrow goes up when neither holds it",
         {Read{0, rest}, Read{1, rest}, Read{0, dpad(false, false, false, true)},
          Read{1, dpad(false, false, false, true)}, Read{0, rest}, Read{1, rest}},
         {AllGo, AllGo, "D+ ", "", "", "D- "}},
        {"a pad lost with an arrow held lets it go, and the other pad's arrow counts once "
         "let go",
         {Read{0, rest}, Read{1, rest}, Read{0, dpad(false, false, true, false)},
          Read{1, dpad(false, true, false, false)}, Gone{0},
          Read{1, dpad(false, true, false, false)}, Read{1, rest},
          Read{1, dpad(false, true, false, false)}},
         {AllGo, AllGo, "R+ ", "U+ ", AllGo, "", "", "U+ "}},
        {"a pad that comes holding an arrow holds nothing until it lets go",
         {Read{0, dpad(true, false, false, false)}, Read{0, rest},
          Read{0, dpad(true, false, false, false)}},
         {AllGo, "", "L+ "}},
        {"Start and A confirm once a press, together or apart",
         {Read{0, rest}, Read{0, button(true, false)}, Read{0, button(true, true)},
          Read{0, button(false, true)}, Read{0, rest}, Read{0, button(false, true)}},
         {AllGo, "OK ", "", "", "", "OK "}},
        {"a pad that comes with A down confirms only at the next press",
         {Read{0, button(false, true)}, Read{0, rest}, Read{0, button(false, true)}},
         {AllGo, "", "OK "}},
        {"a second pad's press while the first holds A is no new press",
         {Read{0, rest}, Read{1, rest}, Read{0, button(false, true)}, Read{1, button(true, false)},
          Read{0, rest}, Read{1, rest}, Read{1, button(true, false)}},
         {AllGo, AllGo, "OK ", "", "", "", "OK "}},
        {"a pad lost unknown, or lost twice, lets go all the same and breaks nothing",
         {Gone{3}, Read{0, rest}, Gone{0}, Gone{0}, Read{0, dpad(false, false, false, true)}},
         {AllGo, AllGo, AllGo, AllGo, AllGo}},
    };
    for (const Case &c : cases) {
        PadLog log;
        // The loop indexes told by step, so a mismatch must end the test before it reads past the
        // end.
        ASSERT_EQ(c.steps.size(), c.told.size()) << c.what;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            std::visit(
                [&](const auto &step) {
                    using T = std::decay_t<decltype(step)>;
                    // T has lost the const reference that the visitor receives; with it, neither
                    // comparison would match and each step would become a Lost.
                    if constexpr (std::is_same_v<T, Read>)
                        log.pads.Read(step.pad, step.state);
                    else if constexpr (std::is_same_v<T, Come>)
                        log.pads.Connected(step.pad);
                    else
                        log.pads.Lost(step.pad);
                },
                c.steps[i]);
            EXPECT_EQ(log.take(), c.told[i]) << c.what << ", step " << i + 1;
        }
    }
}

TEST(GamepadTest, StickAxesRunFromMinusOneToOneAndHoldPastHalfWay)
{
    // Both ends must be exact although the raw range is lopsided: 32767 / 32768 falls short of 1,
    // and -32768 / 32767 goes past -1.
    EXPECT_EQ(StickAxis(-32768), -1.0);
    EXPECT_EQ(StickAxis(32767), 1.0);
    EXPECT_EQ(StickAxis(0), 0.0);
    // Half the travel either way, and one step past it.
    EXPECT_LE(StickAxis(16383), Gamepads::StickHold);
    EXPECT_GT(StickAxis(16384), Gamepads::StickHold);
    EXPECT_GE(StickAxis(-16383), -Gamepads::StickHold);
    // Dividing by 32768 would give exactly -0.5 here, which does not count as past half way;
    // -16384 / 32767 is about -0.50002, which does.
    EXPECT_LT(StickAxis(-16384), -Gamepads::StickHold);
}

TEST(GamepadTest, KnowsWhetherAnyPadIsThere)
{
    PadLog log;
    EXPECT_FALSE(log.pads.Any());
    // Pad 7 is known only from a reading and pad 2 only from its arrival. Losing either must leave
    // the other counted.
    log.pads.Read(7, PadState{});
    log.pads.Connected(2);
    EXPECT_TRUE(log.pads.Any());
    log.pads.Lost(7);
    EXPECT_TRUE(log.pads.Any());
    log.pads.Lost(2);
    EXPECT_FALSE(log.pads.Any());
}

} // namespace
} // namespace torvimo
