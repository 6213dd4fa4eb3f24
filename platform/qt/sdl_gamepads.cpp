// Gamepads on Linux: SDL's game controllers, read on the event loop. SDL is opened for game
// controllers alone, with no video; its mapping database decides which devices are gamepads,
// and a joystick it has no mapping for is left alone. With no pad connected nothing is read:
// /dev/input is watched for devices that come and go, and SDL is asked only then. While a
// pad is connected, SDL is read every frame's worth of time. This is the gamepad plugin,
// which alone links SDL; the program opens it once its window shows.
#include "gamepad_plugin.h"

#include "gamepads.h"

#include <SDL.h>

#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace torvimo {

namespace {

constexpr int ReadEveryMs = 16;
// udev hands a new device to SDL, and lets the player's programs open it, a moment after
// its node appears: SDL is asked again at these times after a change.
constexpr std::array SettleMs = {250, 1000, 3000};

// The buttons and axes the game reads, and where each goes.
constexpr std::pair<SDL_GameControllerButton, bool PadState::*> Buttons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, &PadState::left},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, &PadState::up},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, &PadState::right},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, &PadState::down},
    {SDL_CONTROLLER_BUTTON_START, &PadState::start},
    {SDL_CONTROLLER_BUTTON_A, &PadState::a},
};
constexpr std::pair<SDL_GameControllerAxis, double PadState::*> Axes[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, &PadState::stickX},
    {SDL_CONTROLLER_AXIS_LEFTY, &PadState::stickY},
};

// Sets the button or the axis an event names; false for the controls the game does not use.
template <class Controls, class Value>
bool setControl(const Controls &controls, PadState &state, Uint8 id, Value value)
{
    for (const auto &[control, member] : controls) {
        if (control == id) {
            state.*member = value;
            return true;
        }
    }
    return false;
}

PadState stateOf(SDL_GameController *controller)
{
    PadState state;
    for (const auto &[id, control] : Buttons)
        state.*control = SDL_GameControllerGetButton(controller, id) != 0;
    for (const auto &[id, control] : Axes)
        state.*control = StickAxis(SDL_GameControllerGetAxis(controller, id));
    return state;
}

class SdlGamepads final : public QObject
{
public:
    SdlGamepads(TorvimoPadHold hold, TorvimoPadConfirm confirm, void *context)
        : gamepads_([=](std::uint16_t key, bool down) { hold(context, key, down); },
                    [=] { confirm(context); })
    {
        reading_.setInterval(ReadEveryMs);
        QObject::connect(&reading_, &QTimer::timeout, this, [this] { read(); });
        settling_.setSingleShot(true);
        QObject::connect(&settling_, &QTimer::timeout, this, [this] { settle(); });
        SDL_AddEventWatch(&SdlGamepads::queued, this);
        watchDevices();
        read();
    }

    ~SdlGamepads() override
    {
        SDL_DelEventWatch(&SdlGamepads::queued, this);
        devices_.reset();
        if (inotify_ >= 0)
            close(inotify_);
        for (const Pad &pad : pads_)
            SDL_GameControllerClose(pad.controller);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

private:
    struct Pad
    {
        SDL_JoystickID id;
        SDL_GameController *controller;
        PadState state;
    };

    void watchDevices()
    {
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0)
            return;
        // Nodes come and go with their devices; their owner and mode change once udev has
        // said who may open them.
        if (inotify_add_watch(inotify_, "/dev/input",
                              IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM) <
            0) {
            close(inotify_);
            inotify_ = -1;
            return;
        }
        devices_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
        QObject::connect(devices_.get(), &QSocketNotifier::activated, this, [this] {
            alignas(inotify_event) char buffer[4096];
            while (::read(inotify_, buffer, sizeof buffer) > 0) {
            }
            step_ = 0;
            read();
            settling_.start(SettleMs[0]);
        });
    }

    void settle()
    {
        read();
        if (++step_ < SettleMs.size())
            settling_.start(SettleMs[step_] - SettleMs[step_ - 1]);
    }

    // Something was put in SDL's queue outside a read, such as a device that the program
    // attached itself: it is read on the event loop. Called on the thread that queued it.
    static int queued(void *self, SDL_Event *)
    {
        auto *pads = static_cast<SdlGamepads *>(self);
        if (!pads->pumping_ && !pads->readQueued_.exchange(true)) {
            QMetaObject::invokeMethod(
                pads,
                [pads] {
                    pads->readQueued_ = false;
                    pads->read();
                },
                Qt::QueuedConnection);
        }
        return 1;
    }

    Pad *find(SDL_JoystickID id)
    {
        const auto pad = std::ranges::find(pads_, id, &Pad::id);
        return pad == pads_.end() ? nullptr : &*pad;
    }

    void read()
    {
        pumping_ = true;
        SDL_PumpEvents();
        std::array<SDL_Event, 256> events;
        int count;
        while ((count = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_GETEVENT,
                                       SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERDEVICEREMAPPED)) >
               0) {
            for (int i = 0; i < count; ++i)
                take(events[static_cast<std::size_t>(i)]);
        }
        // The joysticks' own events, which the controllers' are made from.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // A queue that overflowed lost events: what each pad holds now is read from SDL.
        for (Pad &pad : pads_) {
            const PadState now = stateOf(pad.controller);
            if (now != pad.state) {
                pad.state = now;
                gamepads_.Read(pad.id, now);
            }
        }
        pumping_ = false;
        if (pads_.empty())
            reading_.stop();
        else if (!reading_.isActive())
            reading_.start();
    }

    void take(const SDL_Event &event)
    {
        switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            added(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            removed(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad *pad = find(event.cbutton.which)) {
                if (setControl(Buttons, pad->state, event.cbutton.button,
                               event.cbutton.state == SDL_PRESSED))
                    gamepads_.Read(pad->id, pad->state);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (Pad *pad = find(event.caxis.which)) {
                if (setControl(Axes, pad->state, event.caxis.axis, StickAxis(event.caxis.value)))
                    gamepads_.Read(pad->id, pad->state);
            }
            break;
        default:
            break;
        }
    }

    // An added event names the device's index, which is its place in SDL's list only
    // until the list changes again.
    void added(int index)
    {
        SDL_GameController *controller = SDL_GameControllerOpen(index);
        if (!controller)
            return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (find(id)) {
            SDL_GameControllerClose(controller);
            return;
        }
        pads_.push_back(Pad{id, controller, stateOf(controller)});
        gamepads_.Read(id, pads_.back().state);
    }

    void removed(SDL_JoystickID id)
    {
        Pad *pad = find(id);
        if (!pad)
            return;
        SDL_GameControllerClose(pad->controller);
        std::erase_if(pads_, [id](const Pad &p) { return p.id == id; });
        gamepads_.Lost(id);
    }

    Gamepads gamepads_;
    std::vector<Pad> pads_;
    QTimer reading_;
    QTimer settling_;
    std::size_t step_ = 0;
    int inotify_ = -1;
    std::unique_ptr<QSocketNotifier> devices_;
    // Events queued meanwhile are read before read() returns.
    std::atomic<bool> pumping_{false};
    std::atomic<bool> readQueued_{false};
};

} // namespace

} // namespace torvimo

extern "C" __attribute__((visibility("default"))) QObject *
torvimo_open_gamepads(TorvimoPadHold hold, TorvimoPadConfirm confirm, void *context)
{
    // SDL would turn the signals that end the program into events of its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return nullptr;
    return new torvimo::SdlGamepads(hold, confirm, context);
}

static_assert(std::is_same_v<decltype(&torvimo_open_gamepads), TorvimoOpenGamepads>);
