// What the program and its gamepad plugin share: one C function, so that the plugin needs no
// symbol of the program and the program none of SDL. The plugin is opened only after the main
// window shows, and only if it is there.
#pragma once

#include <cstdint>

class QObject;

extern "C" {

// The form's Hold and Confirm, each called with the context it was given.
using TorvimoPadHold = void (*)(void *context, std::uint16_t key, bool down);
using TorvimoPadConfirm = void (*)(void *context);

// Starts reading the pads on the event loop of the calling thread; the caller owns the object
// returned and deletes it before the context goes. Null, and nothing said, when SDL cannot
// reach the pads.
using TorvimoOpenGamepads = QObject *(*)(TorvimoPadHold hold, TorvimoPadConfirm confirm,
                                         void *context);
}

// The plugin's file name and the name of its one function.
inline constexpr const char *GamepadPluginFile = "gamepads.so";
inline constexpr const char *GamepadPluginEntry = "torvimo_open_gamepads";
