// Gamepads on Linux: the plugin that reads them through SDL, opened once the main window
// shows, so that a start of the game never waits for SDL and the libraries it brings. It is
// looked for only in fixed places relative to the program's own file, never where the
// environment or the current folder would say: beside the program in the build tree, and in
// the program's private library folder once installed. A plugin that is missing or fails to
// load leaves the game to the keyboard, and nothing is said.
#include "gamepad_plugin.h"
#include "native.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace torvimo {

namespace {

// The folder of the program's own file, with its final slash; empty if the system will not
// say.
std::string programFolder()
{
    std::error_code error;
    const std::string file = std::filesystem::read_symlink("/proc/self/exe", error);
    return file.substr(0, file.rfind('/') + 1);
}

TorvimoOpenGamepads openPlugin()
{
    const std::string folder = programFolder();
    if (folder.empty())
        return nullptr;
    for (const std::string &place :
         {folder + TORVIMO_PLUGIN_FOLDER "/" + GamepadPluginFile, folder + GamepadPluginFile}) {
        // Kept loaded for the program's life: its code runs until the program ends.
        if (void *plugin = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            if (void *entry = dlsym(plugin, GamepadPluginEntry))
                return reinterpret_cast<TorvimoOpenGamepads>(entry);
            dlclose(plugin);
        }
    }
    return nullptr;
}

} // namespace

std::unique_ptr<QObject> ReadGamepads(TForm &form)
{
    const TorvimoOpenGamepads open = openPlugin();
    if (!open)
        return nullptr;
    return std::unique_ptr<QObject>(
        open([](void *context, std::uint16_t key,
                bool down) { static_cast<TForm *>(context)->Hold(key, down); },
             [](void *context) { static_cast<TForm *>(context)->Confirm(); }, &form));
}

} // namespace torvimo
