// The components a window is made of: menu entries, timers and images. Each keeps its own
// state here, with no toolkit in it, and drives one native object that the platform's
// backend makes; events come back from the backend on the window's thread.
//
// A backend defines each class's Native and the members marked "backend" below; the rest is
// shared by all backends.
#pragma once

#include "keys.h"
#include "playfield.h"
#include "timing.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace torvimo {

class TForm;
class TMainMenu;

class TComponent
{
public:
    explicit TComponent(std::string name);
    virtual ~TComponent();
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    const std::string &Name() const { return name_; }
    // The class as the window description names it.
    virtual std::string_view ClassName() const = 0;

protected:
    void setName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

using TNotifyEvent = std::function<void(TComponent *Sender)>;
using TKeyEvent = std::function<void(TComponent *Sender, std::uint16_t &Key, TShiftState Shift)>;

// Runs a handler; an exception it throws is reported by the application's error box and
// goes no further, so the message loop carries on. Defined with the application object.
void RunHandler(const std::function<void()> &handler);

class EOutOfResources : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A top-level entry of a menu bar. A disabled entry fires no click, neither from the menu
// nor from its shortcut, and no entry does while a message box is open. Captions are UTF-8;
// "&" marks the access key.
class TMenuItem : public TComponent
{
public:
    static constexpr std::string_view Class = "TMenuItem";
    std::string_view ClassName() const override { return Class; }

    TMenuItem(std::string name, TMainMenu &menu); // backend
    ~TMenuItem() override;                        // backend

    const std::string &Caption() const { return caption_; }
    void setCaption(std::string caption);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    TShortCut ShortCut() const { return shortCut_; }
    void setShortCut(TShortCut shortCut) { shortCut_ = shortCut; }

    TNotifyEvent OnClick;

    // Chooses the entry as the menu bar or its shortcut would: nothing when disabled or while
    // a message box is open.
    void Click();

    // What a screen reader calls the entry when its caption alone does not say what it
    // is; the caption is then read as the entry's value. Empty: the caption is the name.
    const std::string &AccessibleName() const { return accessibleName_; }
    void setAccessibleName(std::string name);

    class Native;
    Native &native() const { return *native_; }

private:
    friend class TMainMenu;

    void applyCaption();        // backend
    void applyEnabled();        // backend
    void applyAccessibleName(); // backend

    std::string caption_;
    std::string accessibleName_;
    bool enabled_ = true;
    TShortCut shortCut_ = 0;
    TMainMenu *menu_ = nullptr;
    std::unique_ptr<Native> native_;
};

// The menu bar of a form: its entries are all top level.
class TMainMenu : public TComponent
{
public:
    static constexpr std::string_view Class = "TMainMenu";
    std::string_view ClassName() const override { return Class; }

    TMainMenu(std::string name, TForm &form);

    TForm &form() const { return form_; }
    TMenuItem &Add(std::string name);
    const std::vector<std::unique_ptr<TMenuItem>> &Items() const { return items_; }
    // Fires the enabled entry with this shortcut; false when there is none.
    bool IsShortCut(TShortCut shortCut);

private:
    TForm &form_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

// A timer whose events arrive on the window's thread, one at a time, as its TickSchedule
// says: on a fixed grid from its start, with one tick for a stall.
class TTimer : public TComponent
{
public:
    static constexpr std::string_view Class = "TTimer";
    std::string_view ClassName() const override { return Class; }

    explicit TTimer(std::string name); // backend
    ~TTimer() override;                // backend

    bool Enabled() const { return enabled_; }
    // Throws EOutOfResources when the system refuses the timer; then it stays off.
    void setEnabled(bool enabled);
    int Interval() const { return interval_; }
    void setInterval(int ms);

    TNotifyEvent OnTimer;

    // What the backend calls each time its timer wakes: the timer ticks if its tick is due,
    // and is armed for its next due time.
    void Woke();
    // Ticks every running timer whose tick is due: for a message loop whose toolkit holds
    // timer events back while other events wait.
    static void WakeDue();
    // The window is out of sight (the page hidden), where the toolkit gives timers no ticks
    // in time: every timer, running or started meanwhile, keeps the time left to its next
    // tick, and goes on from there once the window is back.
    static void Pause(bool paused);

    class Native;
    Native &native() const { return *native_; }

private:
    void start();
    void stop();
    // Wakes the timer once, at its due time or soon after; false when the system refuses.
    bool arm(TickSchedule::Clock::time_point due); // backend
    void disarm();                                 // backend
    // For a toolkit whose timers count whole milliseconds: the wait from now to due, rounded
    // up so that the timer never wakes early.
    static std::chrono::milliseconds untilDue(TickSchedule::Clock::time_point due);

    bool enabled_ = false;
    int interval_ = 1000;
    TickSchedule schedule_;
    std::unique_ptr<Native> native_;
};

// An image on a form. Its bitmap, of the image's size, is made the first time the canvas
// is used; the screen shows it in place, scaled by nearest pixel, never smoothed. Before
// the first drawing the form's plain background shows through.
class TImage : public TComponent, public Surface
{
public:
    static constexpr std::string_view Class = "TImage";
    std::string_view ClassName() const override { return Class; }

    TImage(std::string name, TForm &form); // backend
    ~TImage() override;                    // backend

    TCanvas &Canvas() override;
    bool hasCanvas() const { return canvas_.has_value(); }
    // Shows what was drawn: the whole image, or only these areas of it, at once.
    void Repaint() override;                             // backend
    void Repaint(std::span<const TRect> areas) override; // backend

    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    TRect BoundsRect() const { return bounds_; }
    void setBounds(int left, int top, int width, int height);
    // What a screen reader calls the image.
    const std::string &AccessibleName() const { return accessibleName_; }
    void setAccessibleName(std::string name);

    class Native;
    Native &native() const { return *native_; }

private:
    void applyBounds();         // backend
    void applyVisible();        // backend
    void applyAccessibleName(); // backend
    void canvasMade();          // backend: the bitmap now exists; show it from here on

    TRect bounds_;
    bool visible_ = true;
    std::string accessibleName_;
    std::optional<TCanvas> canvas_;
    std::unique_ptr<Native> native_;
};

} // namespace torvimo
