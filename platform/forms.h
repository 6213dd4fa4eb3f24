// Windows built from a description, and the application object that runs them.
#pragma once

#include "components.h"

#include <QString>

#include <memory>
#include <string_view>
#include <vector>

class QApplication;
class QJsonObject;
class QMenuBar;
class QWidget;

namespace torvimo {

enum TBorderStyle { bsSizeable, bsSingle };

// A top-level window with a menu bar above a client area. Its components and their event
// wiring come from a JSON window description; a subclass names the handlers.
class TForm : public TComponent
{
public:
    TForm();
    ~TForm() override;

    QString Caption() const;
    int ClientWidth() const;
    void setClientWidth(int width);
    int ClientHeight() const;
    void setClientHeight(int height);
    TBorderStyle BorderStyle() const { return borderStyle_; }

    TNotifyEvent OnCreate;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;

    TComponent *FindComponent(const QString &name) const;
    template <class T> T &Component(const QString &name) const;

    void Show();
    QWidget &widget() const;
    QMenuBar &menuBar() const;

    // Builds the window from the description in the resource at path, then runs OnCreate.
    void Create(const QString &descriptionPath);

    // What the toolkit's keys become: shortcuts of the menu first, then the key events. An
    // auto-repeated press counts as a press; an auto-repeated release is dropped.
    void KeyDown(int qtKey, TShiftState shift);
    void KeyUp(int qtKey, TShiftState shift, bool autoRepeat);

protected:
    // The handler named in the description for an event; empty when there is none.
    virtual TNotifyEvent NotifyHandler(std::string_view name);
    virtual TKeyEvent KeyHandler(std::string_view name);
    // Runs after the components exist and before OnCreate.
    virtual void Loaded() {}

private:
    class MenuStyle;
    class Window;

    void load(const QJsonObject &description);
    void loadComponent(const QJsonObject &description);
    void alignClients();
    TNotifyEvent notifyHandler(const QJsonObject &object, const char *event);

    // Declared first, so that it outlives the menu bar that uses it.
    std::unique_ptr<MenuStyle> menuStyle_;
    std::unique_ptr<Window> window_;
    QWidget *client_ = nullptr;
    QMenuBar *menuBar_ = nullptr;
    TMainMenu *menu_ = nullptr;
    TBorderStyle borderStyle_ = bsSizeable;
    bool centred_ = false;
    bool main_ = false;
    friend class TApplication;
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<TImage *> clientImages_;
};

template <class T> T &TForm::Component(const QString &name) const
{
    auto *component = dynamic_cast<T *>(FindComponent(name));
    if (!component)
        throw std::runtime_error("window description lacks " + name.toStdString());
    return *component;
}

class TApplication
{
public:
    TApplication(int &argc, char **argv);
    ~TApplication();

    // Brings up the toolkit. False, after a one-line message, when there is no display.
    bool Initialize();
    void setTitle(const QString &title);
    QString Title() const;
    // The reverse-domain id that names the desktop entry, the icon and the window class.
    void setDesktopId(const QString &id);

    // Makes the form; the first one made is the main window.
    template <class T> void CreateForm(T *&reference)
    {
        auto form = std::make_unique<T>();
        form->main_ = forms_.empty();
        form->Create(QString::fromUtf8(T::Description));
        reference = form.get();
        forms_.push_back(std::move(form));
    }
    TForm *MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main window and dispatches events until it closes; the exit status, 1 when
    // there is no main window.
    int Run();

    static void ShowException(const std::exception &error);

private:
    int &argc_;
    char **argv_;
    std::unique_ptr<QApplication> app_;
    std::vector<std::unique_ptr<TForm>> forms_;
};

// Where the toolkit can show a window: true when a display server is named, or a platform
// was chosen explicitly.
bool DisplayAvailable();

} // namespace torvimo
