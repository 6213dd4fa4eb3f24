// Windows and the application object on Qt.
#include "native.h"
#include "qt_keys.h"

#include <QCloseEvent>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QProxyStyle>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace torvimo {

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

char programName[] = "torvimo";

// Windows fonts the descriptions name, and the nearest faces a Linux desktop has.
void substituteFonts()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
}

// Where the toolkit can show a window: true when a display server is named, or a platform
// was chosen explicitly.
bool displayNamed()
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// A menu bar that a lone Alt does not enter: the arrow keys steer the game and must never
// be taken for moving through the menu. Access keys such as Alt+S still work.
class MenuStyle : public QProxyStyle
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
class Window : public QWidget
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
            const std::uint16_t code = VirtualKey(key->key());
            const TShiftState shift = ShiftOf(key->modifiers());
            if (event->type() == QEvent::KeyPress)
                form_.KeyDown(code, shift);
            else if (!key->isAutoRepeat())
                form_.KeyUp(code, shift);
            return true;
        }
        return QWidget::event(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        // Closing the main window ends the program at once, a message box open or not.
        if (form_.IsMainForm())
            QCoreApplication::quit();
    }

private:
    TForm &form_;
};

} // namespace

TForm::TForm()
    : TComponent(std::string())
    , native_(std::make_unique<Native>())
{
    Native &n = *native_;
    n.menuStyle = std::make_unique<MenuStyle>();
    n.window = std::make_unique<Window>(*this);
    auto *layout = new QVBoxLayout(n.window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    n.menuBar = new QMenuBar(n.window.get());
    // Always the window's own bar: a global menu would drop entries that have no submenu.
    n.menuBar->setNativeMenuBar(false);
    n.menuBar->setStyle(n.menuStyle.get());
    n.menuBar->hide();
    layout->setMenuBar(n.menuBar);
    n.client = new QWidget(n.window.get());
    n.client->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(n.client);
}

TForm::~TForm()
{
    // Components hold widgets that live inside the window; they go first.
    components_.clear();
}

void TForm::applyWindow()
{
    Native &n = *native_;
    n.window->setObjectName(fromUtf8(Name()));
    n.window->setWindowTitle(fromUtf8(caption_));

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (borderIcons_ & biMaximize)
        flags |= Qt::WindowMaximizeButtonHint;
    n.window->setWindowFlags(flags);
    if (borderStyle_ == bsSingle)
        n.window->layout()->setSizeConstraint(QLayout::SetFixedSize);

    QFont font = n.window->font();
    if (!font_.Name.empty())
        font.setFamily(fromUtf8(font_.Name));
    // A negative height is the characters' height in pixels.
    if (font_.Height != 0)
        font.setPixelSize(std::abs(font_.Height));
    n.window->setFont(font);

    n.menuBar->setVisible(menu_ != nullptr);
}

void TForm::applyClientSize()
{
    native_->client->setFixedSize(clientWidth_, clientHeight_);
}

void TForm::Show()
{
    Native &n = *native_;
    n.window->adjustSize();
    if (position_ == poScreenCenter && !n.shown) {
        if (const QScreen *screen = n.window->screen()) {
            QRect frame = n.window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            n.window->move(frame.topLeft());
        }
    }
    n.shown = true;
    n.window->show();
    n.window->activateWindow();
}

TApplication::TApplication(int, char **argv)
    : native_(std::make_unique<Native>())
{
    native_->argv[0] = argv && argv[0] ? argv[0] : programName;
    Application = this;
}

TApplication::~TApplication()
{
    forms_.clear();
    native_->app.reset();
    if (Application == this)
        Application = nullptr;
}

bool TApplication::Initialize()
{
    if (!displayNamed()) {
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
    native_->app = std::make_unique<QApplication>(native_->argc, native_->argv);
    substituteFonts();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/res/MAINICON.png")));
    applyTitle();
    applyDesktopId();
    return true;
}

void TApplication::applyTitle()
{
    if (native_->app)
        QApplication::setApplicationDisplayName(fromUtf8(title_));
}

void TApplication::applyDesktopId()
{
    if (!native_->app || desktopId_.empty())
        return;
    QGuiApplication::setDesktopFileName(fromUtf8(desktopId_));
    QCoreApplication::setApplicationName(fromUtf8(desktopId_));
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
