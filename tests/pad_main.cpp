// The game with virtual gamepads for the end-to-end tests: SDL's virtual joysticks, attached
// and moved by lines on standard input, read on the game's own event loop. The game reads
// them as it reads any pad; only the tests build this, and the program players get attaches
// nothing. Built twice: with the fast clock (TORVIMO_SECOND_MS), and with the real one.
//
//   attach pad       a game controller that SDL maps
//   attach plain     a joystick that no mapping knows
//   press N BUTTON   BUTTON one of start, a, up, down, left, right; N the pad's number,
//   release N BUTTON     counted from 0 in the order attached
//   stick N X Y      the left stick, each axis from -1 to 1, right and down positive
//   detach N
//   burst ... end    the lines between are applied together once "end" has come, all
//                    before the game reads its pads again, as a device's reports pile up
//
// Each line becomes its own events, as a device's report does. At a game's end it prints
// game_seconds=..., the game's length from Start to the result.
#include "form1.h"
#include "startup.h"

#include <SDL.h>

#include <QSocketNotifier>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace torvimo;

namespace {

using Clock = std::chrono::steady_clock;

class PadGameForm : public TForm1
{
public:
    void showResult(std::string_view text) override
    {
        const std::chrono::duration<double> length = Clock::now() - started_;
        std::printf("game_seconds=%.3f\n", length.count());
        std::fflush(stdout);
        TForm1::showResult(text);
    }

protected:
    void Loaded() override
    {
        TForm1::Loaded();
#ifdef TORVIMO_SECOND_MS
        Timer2->setInterval(TORVIMO_SECOND_MS);
#endif
        New1->OnClick = [this, start = New1->OnClick](TComponent *sender) {
            started_ = Clock::now();
            start(sender);
        };
    }

private:
    Clock::time_point started_;
};

PadGameForm *PadGame = nullptr;

const std::map<std::string, int> Buttons = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

Sint16 axisValue(double value)
{
    return static_cast<Sint16>(std::lround(std::clamp(value, -1.0, 1.0) * 32767));
}

class VirtualPads
{
public:
    VirtualPads()
        : input_(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&input_, &QSocketNotifier::activated, [this] { readInput(); });
    }

private:
    void readInput()
    {
        char buffer[65536];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input_.setEnabled(false);
            return;
        }
        pending_.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        std::size_t end;
        while ((end = pending_.find('\n', start)) != std::string::npos) {
            std::string line = pending_.substr(start, end - start);
            start = end + 1;
            if (line == "burst") {
                inBurst_ = true;
            } else if (line == "end") {
                inBurst_ = false;
                for (const std::string &held : burst_)
                    run(held);
                burst_.clear();
            } else if (inBurst_) {
                burst_.push_back(std::move(line));
            } else {
                run(line);
            }
        }
        pending_.erase(0, start);
    }

    void run(const std::string &line)
    {
        if (!apply(line)) {
            std::fprintf(stderr, "pads: cannot do \"%s\": %s\n", line.c_str(), SDL_GetError());
            std::exit(2);
        }
        SDL_JoystickUpdate();
    }

    bool apply(const std::string &line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "attach") {
            std::string kind;
            words >> kind;
            return attach(kind == "pad");
        }
        std::size_t n = 0;
        if (!(words >> n) || n >= pads_.size() || !pads_[n])
            return false;
        SDL_Joystick *pad = pads_[n];
        if (command == "press" || command == "release") {
            std::string name;
            words >> name;
            const auto button = Buttons.find(name);
            return button != Buttons.end() &&
                   SDL_JoystickSetVirtualButton(pad, button->second, command == "press") == 0;
        }
        if (command == "stick") {
            double x = 0, y = 0;
            return (words >> x >> y) &&
                   SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, axisValue(x)) == 0 &&
                   SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, axisValue(y)) == 0;
        }
        if (command == "detach") {
            const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
            SDL_JoystickClose(pad);
            pads_[n] = nullptr;
            for (int i = 0; i < SDL_NumJoysticks(); ++i) {
                if (SDL_JoystickGetDeviceInstanceID(i) == id)
                    return SDL_JoystickDetachVirtual(i) == 0;
            }
            return false;
        }
        return false;
    }

    // A pad has the buttons and axes of SDL's common layout, which SDL maps one to one; the
    // plain joystick has the same, under a name and ids that no mapping knows.
    bool attach(bool mapped)
    {
        // SDL as the game opened it, before the first line came: the game's own settings
        // hold.
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
            SDL_SetError("the game did not open SDL");
            return false;
        }
        if (pads_.empty() && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return false;
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = mapped ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.vendor_id = mapped ? 0 : 0x7e57;
        desc.product_id = mapped ? 0 : 0x0001;
        desc.name = mapped ? "Virtual pad" : "Plain joystick";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return false;
        SDL_Joystick *pad = SDL_JoystickOpen(index);
        if (!pad)
            return false;
        pads_.push_back(pad);
        return true;
    }

    QSocketNotifier input_;
    std::string pending_;
    bool inBurst_ = false;
    std::vector<std::string> burst_;
    std::vector<SDL_Joystick *> pads_;
};

} // namespace

int main(int argc, char *argv[])
{
    return RunApplication<VirtualPads>(argc, argv, PadGame);
}
