// Windows built from a description, and the application object that runs them. No toolkit
// here: a backend defines each class's Native and the members marked "backend".
#pragma once

#include "components.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvimo {

struct FormDescription;

enum TBorderStyle { bsSizeable, bsSingle };

using TBorderIcons = std::uint8_t;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;

enum TPosition { poDesigned, poScreenCenter };

struct TFont
{
    std::string Name;
    // Negative: the characters' height in pixels; positive: the cell's height; 0: default.
    int Height = 0;
};

// A top-level window with a menu bar above a client area. Its components and their event
// wiring come from a JSON window description; a subclass names the handlers.
class TForm : public TComponent
{
public:
    static constexpr std::string_view Class = "TForm";
    std::string_view ClassName() const override { return Class; }

    TForm();           // backend
    ~TForm() override; // backend

    const std::string &Caption() const { return caption_; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    TBorderIcons BorderIcons() const { return borderIcons_; }
    TPosition Position() const { return position_; }
    const TFont &Font() const { return font_; }
    TMainMenu *Menu() const { return menu_; }
    int ClientWidth() const { return clientWidth_; }
    void setClientWidth(int width);
    int ClientHeight() const { return clientHeight_; }
    void setClientHeight(int height);
    bool IsMainForm() const { return main_; }

    TNotifyEvent OnCreate;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    TComponent *FindComponent(std::string_view name) const;
    template <class T> T &Component(std::string_view name) const;

    // Builds the window from a JSON description, then runs OnCreate. A faulty description
    // throws std::runtime_error before any component is made.
    void Create(std::string_view description);
    // Shows the window; a poScreenCenter window is centred on the screen's work area the
    // first time.
    void Show(); // backend

    // What the backend calls with each key that reaches the window: shortcuts of the menu
    // first, then the key events. An auto-repeated press counts as a press; a backend drops
    // auto-repeat releases so that a held key reads as held.
    void KeyDown(std::uint16_t key, TShiftState shift);
    void KeyUp(std::uint16_t key, TShiftState shift);

    class Native;
    Native &native() const { return *native_; }

protected:
    // The handler named in the description for an event; empty when there is none.
    virtual TNotifyEvent NotifyHandler(std::string_view name);
    virtual TKeyEvent KeyHandler(std::string_view name);
    // Runs after the components exist and before OnCreate.
    virtual void Loaded() {}

private:
    friend class TApplication;

    void build(const FormDescription &description);
    TNotifyEvent notifyHandler(const std::string &name);
    TKeyEvent keyHandler(const std::string &name);
    void alignClients();

    void applyWindow();     // backend: caption, border, icons, font and menu bar
    void applyClientSize(); // backend

    std::string caption_;
    TBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = poDesigned;
    TFont font_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    bool main_ = false;
    TMainMenu *menu_ = nullptr;
    std::vector<TImage *> clientImages_;
    // Declared before the components, so that the window outlives them.
    std::unique_ptr<Native> native_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

template <class T> T &TForm::Component(std::string_view name) const
{
    TComponent *component = FindComponent(name);
    if (!component || component->ClassName() != T::Class)
        throw std::runtime_error("window description lacks " + std::string(name));
    return static_cast<T &>(*component);
}

class TApplication
{
public:
    // The program takes no command line: only the program's name reaches the toolkit.
    TApplication(int argc, char **argv); // backend
    ~TApplication();                     // backend
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Brings up the toolkit. False, after a one-line message on stderr, when no display
    // can be reached.
    bool Initialize(); // backend
    const std::string &Title() const { return title_; }
    // Titles the application and its message boxes.
    void setTitle(std::string title);
    // The reverse-domain id that names the desktop entry, the icon and the window class.
    void setDesktopId(std::string id);

    // Makes the form; the first one made is the main window.
    template <class T> void CreateForm(T *&reference)
    {
        auto form = std::make_unique<T>();
        form->main_ = forms_.empty();
        form->Create(T::Description);
        reference = form.get();
        forms_.push_back(std::move(form));
    }
    TForm *MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main window and dispatches events until it closes; the exit status, 1 when
    // there is no main window.
    int Run(); // backend

    // Reports an error that no handler caught: one line on stderr and an error box.
    static void ShowException(const std::exception &error);

    class Native;
    Native &native() const { return *native_; }

private:
    void applyTitle();     // backend
    void applyDesktopId(); // backend

    std::string title_;
    std::string desktopId_;
    std::unique_ptr<Native> native_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// The program's one application object while it exists, else null.
extern TApplication *Application;

// Where a window's frame of width x height, title bar included, goes to be centred on the
// work area. A frame larger than the work area keeps its top-left corner on it, so that
// the title bar and the menu bar stay within reach.
TRect CentredFrame(int width, int height, const TRect &workArea);

namespace scale {
constexpr double Smallest = 0.25;
constexpr double Largest = 8;
} // namespace scale

// The factor a user's scale setting asks for, when the text is a finite number from
// scale::Smallest to scale::Largest, blanks around it allowed; none otherwise.
std::optional<double> SaneScaleFactor(std::string_view text);

} // namespace torvimo
