#include "forms.h"

#include "dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace torvimo {

namespace {

[[noreturn]] void descriptionError(const QString &what)
{
    throw std::runtime_error("window description: " + what.toStdString());
}

void requireKnown(const QJsonObject &object, std::initializer_list<const char *> known)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (const char *key : known)
            found = found || it.key() == QLatin1String(key);
        if (!found)
            descriptionError(QStringLiteral("unknown property %1").arg(it.key()));
    }
}

TShiftState shiftOf(Qt::KeyboardModifiers modifiers)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    return shift;
}

// Windows fonts the descriptions name, and the nearest faces a Linux desktop has.
void substituteFonts()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
}

} // namespace

// A menu bar that a lone Alt does not enter: the arrow keys steer the game and must never
// be taken for moving through the menu. Access keys such as Alt+S still work.
class TForm::MenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The top-level window. Every key goes to the form, arrows and Tab included: there is no
// child to move the focus to, and an auto-repeat release is dropped so that a held key
// reads as held.
class TForm::Window : public QWidget
{
public:
    explicit Window(TForm &form)
        : form_(form)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::KeyPress)
                form_.KeyDown(key->key(), shiftOf(key->modifiers()));
            else
                form_.KeyUp(key->key(), shiftOf(key->modifiers()), key->isAutoRepeat());
            return true;
        }
        return QWidget::event(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        // Closing the main window ends the program at once, a message box open or not.
        if (form_.main_)
            QCoreApplication::quit();
    }

private:
    TForm &form_;
};

TForm::TForm()
    : TComponent(QString())
    , menuStyle_(std::make_unique<MenuStyle>())
    , window_(std::make_unique<Window>(*this))
{
    auto *layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(window_.get());
    // Always the window's own bar: a global menu would drop entries that have no submenu.
    menuBar_->setNativeMenuBar(false);
    menuBar_->setStyle(menuStyle_.get());
    menuBar_->hide();
    layout->setMenuBar(menuBar_);
    client_ = new QWidget(window_.get());
    client_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(client_);
}

TForm::~TForm()
{
    // Components hold widgets that live inside the window; they go first.
    components_.clear();
}

QString TForm::Caption() const
{
    return window_->windowTitle();
}

int TForm::ClientWidth() const
{
    return client_->width();
}

void TForm::setClientWidth(int width)
{
    client_->setFixedWidth(width);
    alignClients();
}

int TForm::ClientHeight() const
{
    return client_->height();
}

void TForm::setClientHeight(int height)
{
    client_->setFixedHeight(height);
    alignClients();
}

TComponent *TForm::FindComponent(const QString &name) const
{
    for (const auto &component : components_) {
        if (component->Name() == name)
            return component.get();
    }
    if (menu_) {
        for (const auto &item : menu_->Items()) {
            if (item->Name() == name)
                return item.get();
        }
    }
    return nullptr;
}

QWidget &TForm::widget() const
{
    return *window_;
}

QMenuBar &TForm::menuBar() const
{
    return *menuBar_;
}

void TForm::Show()
{
    window_->adjustSize();
    if (centred_) {
        if (const QScreen *screen = window_->screen()) {
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
    window_->show();
    window_->activateWindow();
}

void TForm::Create(const QString &descriptionPath)
{
    QFile file(descriptionPath);
    if (!file.open(QIODevice::ReadOnly))
        descriptionError(QStringLiteral("cannot read %1").arg(descriptionPath));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject())
        descriptionError(parseError.errorString());
    load(document.object());
    Loaded();
    RunHandler([this] {
        if (OnCreate)
            OnCreate(this);
    });
}

void TForm::KeyDown(int qtKey, TShiftState shift)
{
    std::uint16_t key = VirtualKey(qtKey);
    if (key == 0)
        return;
    if (menu_ && menu_->IsShortCut(ShortCut(key, shift)))
        return;
    RunHandler([&] {
        if (OnKeyDown)
            OnKeyDown(this, key, shift);
    });
}

void TForm::KeyUp(int qtKey, TShiftState shift, bool autoRepeat)
{
    std::uint16_t key = VirtualKey(qtKey);
    if (key == 0 || autoRepeat)
        return;
    RunHandler([&] {
        if (OnKeyUp)
            OnKeyUp(this, key, shift);
    });
}

TNotifyEvent TForm::NotifyHandler(std::string_view)
{
    return {};
}

TKeyEvent TForm::KeyHandler(std::string_view)
{
    return {};
}

TNotifyEvent TForm::notifyHandler(const QJsonObject &object, const char *event)
{
    const QString name = object.value(QLatin1String(event)).toString();
    if (name.isEmpty())
        return {};
    TNotifyEvent handler = NotifyHandler(name.toStdString());
    if (!handler)
        descriptionError(QStringLiteral("no handler %1").arg(name));
    return handler;
}

void TForm::load(const QJsonObject &d)
{
    requireKnown(d, {"Name", "Class", "Caption", "BorderStyle", "BorderIcons", "ClientWidth",
                     "ClientHeight", "Position", "Font", "KeyPreview", "Menu", "OnCreate",
                     "OnKeyDown", "OnKeyUp", "Components"});
    setName(d.value(QLatin1String("Name")).toString());
    window_->setObjectName(Name());
    window_->setWindowTitle(d.value(QLatin1String("Caption")).toString());

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    for (const QJsonValue icon : d.value(QLatin1String("BorderIcons")).toArray()) {
        const QString name = icon.toString();
        if (name == QLatin1String("biSystemMenu"))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        else if (name == QLatin1String("biMinimize"))
            flags |= Qt::WindowMinimizeButtonHint;
        else if (name == QLatin1String("biMaximize"))
            flags |= Qt::WindowMaximizeButtonHint;
        else
            descriptionError(QStringLiteral("unknown border icon %1").arg(name));
    }
    window_->setWindowFlags(flags);

    const QString border =
        d.value(QLatin1String("BorderStyle")).toString(QStringLiteral("bsSizeable"));
    if (border == QLatin1String("bsSingle")) {
        borderStyle_ = bsSingle;
        window_->layout()->setSizeConstraint(QLayout::SetFixedSize);
    } else if (border != QLatin1String("bsSizeable")) {
        descriptionError(QStringLiteral("unknown border style %1").arg(border));
    }
    centred_ = d.value(QLatin1String("Position")).toString() == QLatin1String("poScreenCenter");

    if (d.contains(QLatin1String("Font"))) {
        const QJsonObject f = d.value(QLatin1String("Font")).toObject();
        requireKnown(f, {"Name", "Height", "Color"});
        QFont font = window_->font();
        font.setFamily(f.value(QLatin1String("Name")).toString(font.family()));
        // A negative height is the characters' height in pixels.
        const int height = f.value(QLatin1String("Height")).toInt(0);
        if (height < 0)
            font.setPixelSize(-height);
        else if (height > 0)
            font.setPixelSize(height);
        window_->setFont(font);
    }

    setClientWidth(d.value(QLatin1String("ClientWidth")).toInt(client_->sizeHint().width()));
    setClientHeight(d.value(QLatin1String("ClientHeight")).toInt(client_->sizeHint().height()));

    for (const QJsonValue component : d.value(QLatin1String("Components")).toArray())
        loadComponent(component.toObject());

    const QString menuName = d.value(QLatin1String("Menu")).toString();
    if (!menuName.isEmpty()) {
        menu_ = dynamic_cast<TMainMenu *>(FindComponent(menuName));
        if (!menu_)
            descriptionError(QStringLiteral("no menu %1").arg(menuName));
        menuBar_->show();
    }

    OnCreate = notifyHandler(d, "OnCreate");
    for (const auto &[event, target] :
         {std::pair{"OnKeyDown", &OnKeyDown}, std::pair{"OnKeyUp", &OnKeyUp}}) {
        const QString name = d.value(QLatin1String(event)).toString();
        if (name.isEmpty())
            continue;
        *target = KeyHandler(name.toStdString());
        if (!*target)
            descriptionError(QStringLiteral("no handler %1").arg(name));
    }
    alignClients();
}

void TForm::loadComponent(const QJsonObject &c)
{
    const QString name = c.value(QLatin1String("Name")).toString();
    const QString kind = c.value(QLatin1String("Class")).toString();
    if (name.isEmpty() || FindComponent(name))
        descriptionError(QStringLiteral("missing or repeated name '%1'").arg(name));

    if (kind == QLatin1String("TImage")) {
        requireKnown(c, {"Name", "Class", "Left", "Top", "Width", "Height", "Align", "Visible"});
        auto image = std::make_unique<TImage>(name, *client_);
        image->setBounds(
            c.value(QLatin1String("Left")).toInt(), c.value(QLatin1String("Top")).toInt(),
            c.value(QLatin1String("Width")).toInt(), c.value(QLatin1String("Height")).toInt());
        image->setVisible(c.value(QLatin1String("Visible")).toBool(true));
        if (c.value(QLatin1String("Align")).toString() == QLatin1String("alClient"))
            clientImages_.push_back(image.get());
        components_.push_back(std::move(image));
    } else if (kind == QLatin1String("TTimer")) {
        requireKnown(c, {"Name", "Class", "Enabled", "Interval", "OnTimer"});
        auto timer = std::make_unique<TTimer>(name);
        timer->setInterval(c.value(QLatin1String("Interval")).toInt(1000));
        timer->OnTimer = notifyHandler(c, "OnTimer");
        timer->setEnabled(c.value(QLatin1String("Enabled")).toBool(true));
        components_.push_back(std::move(timer));
    } else if (kind == QLatin1String("TMainMenu")) {
        requireKnown(c, {"Name", "Class", "Items"});
        auto menu = std::make_unique<TMainMenu>(name, *menuBar_);
        TMainMenu &added = *menu;
        components_.push_back(std::move(menu));
        for (const QJsonValue value : c.value(QLatin1String("Items")).toArray()) {
            const QJsonObject i = value.toObject();
            requireKnown(i, {"Name", "Caption", "ShortCut", "Enabled", "OnClick"});
            const QString itemName = i.value(QLatin1String("Name")).toString();
            if (itemName.isEmpty() || FindComponent(itemName))
                descriptionError(QStringLiteral("missing or repeated name '%1'").arg(itemName));
            TMenuItem &item = added.Add(itemName);
            item.setCaption(i.value(QLatin1String("Caption")).toString());
            item.setShortCut(static_cast<TShortCut>(i.value(QLatin1String("ShortCut")).toInt()));
            item.setEnabled(i.value(QLatin1String("Enabled")).toBool(true));
            item.OnClick = notifyHandler(i, "OnClick");
        }
    } else {
        descriptionError(QStringLiteral("unknown class '%1'").arg(kind));
    }
}

void TForm::alignClients()
{
    for (TImage *image : clientImages_)
        image->setBounds(0, 0, client_->width(), client_->height());
}

bool DisplayAvailable()
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

TApplication::TApplication(int &argc, char **argv)
    : argc_(argc)
    , argv_(argv)
{}

TApplication::~TApplication()
{
    forms_.clear();
    app_.reset();
}

bool TApplication::Initialize()
{
    if (!DisplayAvailable()) {
        std::fputs("torvimo: no display: start an X server or a Wayland compositor and set "
                   "DISPLAY or WAYLAND_DISPLAY, or run it under xvfb-run\n",
                   stderr);
        return false;
    }
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // A screen's scale is rounded to a whole number, so that every playfield pixel shows as
    // an equal square; an explicit QT_SCALE_FACTOR is taken as given.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    app_ = std::make_unique<QApplication>(argc_, argv_);
    substituteFonts();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/MAINICON.png")));
    return true;
}

void TApplication::setTitle(const QString &title)
{
    QApplication::setApplicationDisplayName(title);
}

QString TApplication::Title() const
{
    return QApplication::applicationDisplayName();
}

void TApplication::setDesktopId(const QString &id)
{
    QGuiApplication::setDesktopFileName(id);
    QCoreApplication::setApplicationName(id);
}

void TApplication::ShowException(const std::exception &error)
{
    std::fprintf(stderr, "torvimo: %s\n", error.what());
    MessageDlg(QString::fromUtf8(error.what()), mtError, {mbOK}, 0);
}

int TApplication::Run()
{
    TForm *main = MainForm();
    if (!main)
        return 1;
    main->Show();
    return QApplication::exec();
}

} // namespace torvimo
