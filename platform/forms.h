// Windows built from a description, and the application object that runs them. No toolkit
// here: a backend defines each class's Native and the members marked "backend".
#pragma once

#include "components.h"
#include "description.h"

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace torvimo {

struct TFont
{
    std::string Name;
    // Negative: the characters' height in pixels; positive: the cell's height; 0: default.
    int Height = 0;
};

// A top-level window with a menu bar above a client area. Its components and their event
// wiring come from a window description of its class, which names the members that hold the
// components and the methods that handle the events.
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

    // Builds the window from the description of its class (or of a class it derives from):
    // the components in declaration order, each stored in its member, then the window's
    // settings, then Loaded(), then OnCreate.
    template <class Form> void Create(const FormDescription<Form> &description);
    // Shows the window; a poScreenCenter window is centred on the screen's work area the
    // first time.
    void Show(); // backend

    // The window's input, the one way in for every source; while a message box is open the
    // window takes none of it.
    //
    // A key from a keyboard: shortcuts of the menu first, then the key events. An
    // auto-repeated press counts as a press; a backend drops auto-repeat releases so that a
    // held key reads as held.
    void KeyDown(std::uint16_t key, TShiftState shift);
    void KeyUp(std::uint16_t key, TShiftState shift);
    // A key held or let go by a source that does not repeat it, such as a touch pad or a
    // gamepad. Start lets go of the steering keys, and a keyboard's repeat presses a held
    // key again soon; such a source has none, so the window presses the keys it holds again
    // each time the default command has run.
    void Hold(std::uint16_t key, bool down);
    // The one button of such a source: the open message box's OK, else the default command.
    void Confirm();
    // The window's default command: the first menu entry with a shortcut, if any.
    TMenuItem *DefaultCommand() const;

    class Native;
    Native &native() const { return *native_; }

protected:
    // Runs after the components exist and before OnCreate.
    virtual void Loaded() {}

private:
    friend class TApplication;
    friend class TMenuItem;

    void setWindow(std::string_view name, std::string_view caption, TBorderStyle borderStyle,
                   TBorderIcons borderIcons, TPosition position, const FontDescription &font);
    TImage &addImage(std::string_view name, int left, int top, int width, int height,
                     bool clientAligned, bool visible);
    TTimer &addTimer(std::string_view name, int interval);
    TMainMenu &addMainMenu(std::string_view name);
    // Shows the settings on the window, then runs Loaded() and OnCreate.
    void created(int clientWidth, int clientHeight);
    void alignClients();
    // An entry's click ran its handler.
    void clicked(const TMenuItem &item);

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
    // The keys that sources without repeat hold down, by their virtual-key codes.
    std::bitset<256> held_;
    // Declared before the components, so that the window outlives them.
    std::unique_ptr<Native> native_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

template <class Form> void TForm::Create(const FormDescription<Form> &d)
{
    static_assert(std::is_base_of_v<TForm, Form>);
    Form &form = static_cast<Form &>(*this);
    const auto notify = [&form](TNotifyMethod<Form> method) -> TNotifyEvent {
        if (!method)
            return {};
        return [&form, method](TComponent *sender) { (form.*method)(sender); };
    };
    const auto onKey = [&form](TKeyMethod<Form> method) -> TKeyEvent {
        if (!method)
            return {};
        return [&form, method](TComponent *sender, std::uint16_t &key, TShiftState shift) {
            (form.*method)(sender, key, shift);
        };
    };

    setWindow(d.Name, d.Caption, d.BorderStyle, d.BorderIcons, d.Position, d.Font);
    for (const ComponentDescription<Form> &c : d.Components) {
        switch (c.Kind) {
        case ComponentKind::Image:
            form.*c.Image =
                &addImage(c.Name, c.Left, c.Top, c.Width, c.Height, c.ClientAligned, c.Visible);
            break;
        case ComponentKind::Timer: {
            TTimer &timer = addTimer(c.Name, c.Interval);
            form.*c.Timer = &timer;
            timer.OnTimer = notify(c.OnTimer);
            timer.setEnabled(c.Enabled);
            break;
        }
        case ComponentKind::MainMenu: {
            TMainMenu &menu = addMainMenu(c.Name);
            form.*c.MainMenu = &menu;
            for (const MenuItemDescription<Form> &i : c.Items) {
                TMenuItem &item = menu.Add(std::string(i.Name));
                form.*i.Member = &item;
                item.setCaption(std::string(i.Caption));
                item.setShortCut(i.ShortCut);
                item.setEnabled(i.Enabled);
                item.OnClick = notify(i.OnClick);
            }
            break;
        }
        }
    }
    menu_ = d.Menu ? form.*d.Menu : nullptr;
    OnCreate = notify(d.OnCreate);
    OnKeyDown = onKey(d.OnKeyDown);
    OnKeyUp = onKey(d.OnKeyUp);
    created(d.ClientWidth, d.ClientHeight);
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
    int Run();

    // Reports an error that no handler caught: one line on stderr and an error box.
    static void ShowException(const std::exception &error);

    class Native;
    Native &native() const { return *native_; }

private:
    void applyTitle();     // backend
    void applyDesktopId(); // backend
    // The toolkit's event loop, the main window shown, until that window closes.
    int run(TForm &main); // backend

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
