// The components a window is made of: menu entries, timers and images. Each wraps one
// toolkit object and calls its handler on the window's thread.
#pragma once

#include "canvas.h"
#include "keys.h"
#include "playfield.h"

#include <QImage>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace torvimo {

class TComponent
{
public:
    explicit TComponent(QString name);
    virtual ~TComponent();
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    const QString &Name() const { return name_; }

protected:
    void setName(QString name) { name_ = std::move(name); }

private:
    QString name_;
};

using TNotifyEvent = std::function<void(TComponent *Sender)>;
using TKeyEvent = std::function<void(TComponent *Sender, std::uint16_t &Key, TShiftState Shift)>;

// Runs a handler; an exception it throws is reported by the application's error box and
// goes no further, so the message loop carries on.
void RunHandler(const std::function<void()> &handler);

// A top-level entry of a menu bar. A disabled entry fires no click, neither from the menu
// nor from its shortcut.
class TMenuItem : public TComponent
{
public:
    TMenuItem(QString name, QMenuBar &bar);
    ~TMenuItem() override;

    QString Caption() const;
    void setCaption(const QString &caption);
    bool Enabled() const;
    void setEnabled(bool enabled);
    TShortCut ShortCut() const { return shortCut_; }
    void setShortCut(TShortCut shortCut) { shortCut_ = shortCut; }

    TNotifyEvent OnClick;

    // Chooses the entry as the menu bar or its shortcut would.
    void Click();
    QAction *action() const { return action_.get(); }

private:
    std::unique_ptr<QAction> action_;
    TShortCut shortCut_ = 0;
};

class TMainMenu : public TComponent
{
public:
    TMainMenu(QString name, QMenuBar &bar);

    TMenuItem &Add(QString name);
    const std::vector<std::unique_ptr<TMenuItem>> &Items() const { return items_; }
    // Fires the enabled entry with this shortcut; false when there is none.
    bool IsShortCut(TShortCut shortCut);

private:
    QMenuBar &bar_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

// A precise timer: the toolkit's coarse timers drift by a few percent.
class TTimer : public TComponent
{
public:
    explicit TTimer(QString name);

    bool Enabled() const { return timer_.isActive(); }
    // Throws EOutOfResources when the system refuses the timer.
    void setEnabled(bool enabled);
    int Interval() const { return timer_.interval(); }
    void setInterval(int ms);

    TNotifyEvent OnTimer;

private:
    QTimer timer_;
};

class EOutOfResources : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An image on the window. Its bitmap, of the image's size, is made the first time the
// canvas is used; the screen shows it scaled by nearest pixel, never smoothed.
class TImage : public TComponent, public Surface
{
public:
    TImage(QString name, QWidget &parent);
    ~TImage() override;

    TCanvas &Canvas() override;
    void Repaint() override;

    bool Visible() const;
    void setVisible(bool visible);
    void setBounds(int left, int top, int width, int height);
    bool hasCanvas() const { return canvas_.has_value(); }

private:
    class View;
    std::unique_ptr<View> view_;
    std::optional<TCanvas> canvas_;
    QImage frame_;
};

} // namespace torvimo
