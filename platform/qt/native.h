// What the Qt backend puts behind the components. Only the backend and its tests see it.
#pragma once

#include "forms.h"
#include "qt_x11.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QSocketNotifier>
#include <QStyle>
#include <QWidget>

#include <memory>

namespace torvimo {

class TMenuItem::Native
{
public:
    QAction action;
};

class TTimer::Native
{
public:
    // A timerfd, or -1 when the system refused one.
    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
};

class TImage::Native
{
public:
    // Owned by the form's client area.
    QWidget *view = nullptr;
    // Reads the canvas's pixels in place once the canvas exists.
    QImage frame;
};

class TForm::Native
{
public:
    // Declared first, so that it outlives the menu bar that uses it.
    std::unique_ptr<QStyle> menuStyle;
    std::unique_ptr<QWidget> window;
    QMenuBar *menuBar = nullptr;
    QWidget *client = nullptr;
    bool shown = false;
};

class TApplication::Native
{
public:
    // The toolkit sees the program's name and nothing else of the command line.
    int argc = 1;
    char *argv[2] = {nullptr, nullptr};
    DestroyedWindows destroyedWindows;
    std::unique_ptr<QApplication> app;
    // Made after the main window shows, and gone before the windows.
    std::unique_ptr<QObject> gamepads;
};

// Screen readers see each entry of a menu bar under the accessible name given here, with
// its caption as its value, or under its caption when the name is empty.
void InstallAccessibility();
void SetAccessibleName(QAction &entry, const QString &name);

// A window of fixed size that a Wayland compositor maximises or makes fullscreen all the
// same must take the size it is given, or the compositor ends the program: there the window
// lets go of its fixed size while it is maximised or fullscreen, asks once for the plain state
// back, and takes its size back when the compositor has configured that state. What it shows
// keeps its size, centred. Called once for a window, before it first shows.
void FollowImposedSize(QWidget &window);

// Gamepads steer the form from now on, read on the event loop by the gamepad plugin
// (qt_gamepads.cpp); null, and nothing said, where the plugin is missing or cannot reach them.
std::unique_ptr<QObject> ReadGamepads(TForm &form);

} // namespace torvimo
