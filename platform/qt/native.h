// What the Qt backend puts behind the components. Only the backend and its tests see it.
#pragma once

#include "forms.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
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
    QTimer timer;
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
    std::unique_ptr<QApplication> app;
};

} // namespace torvimo
