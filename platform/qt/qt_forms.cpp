// Windows and the application object on Qt.
#include "native.h"

#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace torvimo {

namespace {

char programName[] = "torvimo";

// The sizes of the icon theme's pictures, each built into the program.
constexpr std::array iconSizes = {16, 32, 48, 64, 128, 256};

// What the toolkit says while it looks for a display. It is held back: when a display is
// found it is passed on as it was, and when none is, the toolkit would end the program
// with an abort and a long text of its own, so one line says which display it could not
// reach instead.
struct StartupMessages
{
    struct Message
    {
        QtMsgType type;
        QByteArray category;
        QString text;
    };
    QtMessageHandler previous = nullptr;
    std::vector<Message> held;
    // The toolkit's names of the display servers it tried, in order.
    std::vector<std::string> platforms;
};
StartupMessages startup;

// The display a platform of the toolkit would have used, in words.
std::string displayOf(const std::string &platform)
{
    if (platform == "xcb") {
        const std::string display = qgetenv("DISPLAY").toStdString();
        return display.empty() ? "an X display (DISPLAY is not set)"
                               : "the X display \"" + display + "\"";
    }
    if (platform.starts_with("wayland")) {
        const std::string display = qgetenv("WAYLAND_DISPLAY").toStdString();
        return "the Wayland display \"" + (display.empty() ? "wayland-0" : display) + "\"";
    }
    return "a display of the toolkit's platform \"" + platform + "\"";
}

void holdStartupMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        startup.held.push_back({type, QByteArray(context.category), text});
        // "Could not load the Qt platform plugin "xcb" ..." or "... find ...".
        const QString marker = QStringLiteral("platform plugin \"");
        const qsizetype start = text.indexOf(marker);
        if (start >= 0) {
            const qsizetype from = start + marker.size();
            const std::string name =
                text.mid(from, text.indexOf(QLatin1Char('"'), from) - from).toStdString();
            std::string display = displayOf(name);
            if (std::ranges::find(startup.platforms, display) == startup.platforms.end())
                startup.platforms.push_back(std::move(display));
        }
        return;
    }
    std::string tried;
    for (const std::string &display : startup.platforms)
        tried += (tried.empty() ? "" : " nor ") + display;
    std::fprintf(stderr, "torvimo: cannot reach %s\n", tried.empty() ? "a display" : tried.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

void passHeldMessages()
{
    if (startup.held.empty() && !startup.previous)
        return;
    qInstallMessageHandler(startup.previous);
    startup.previous = nullptr;
    for (const StartupMessages::Message &message : startup.held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    startup.held.clear();
}

// A scale factor out of reason gives an invisible or a gigantic window: it is ignored.
void checkScaleFactor()
{
    const std::string value = qgetenv("QT_SCALE_FACTOR").toStdString();
    if (value.empty() || SaneScaleFactor(value))
        return;
    std::fprintf(stderr, "torvimo: QT_SCALE_FACTOR=%s ignored: not a number from %g to %g\n",
                 value.c_str(), scale::Smallest, scale::Largest);
    qunsetenv("QT_SCALE_FACTOR");
}

// Where a window larger than the program's content shows it: centred, on black.
class Stage : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::black); }
};

bool large(Qt::WindowStates states)
{
    return states & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

// Lets a window of fixed size take the size a compositor gives it when it maximises the
// window or makes it fullscreen, and takes the fixed size back only once the compositor has
// configured the plain state again. A compositor may end a client whose surface does not
// match the state it last configured, and the toolkit holds a configured size within the
// window's limits before the program hears of it, so the window lets go as soon as such a
// state is asked for, by the toolkit's own border or by the compositor, and holds on until
// the compositor's word, which the toolkit delivers as a spontaneous change of state.
//
// The game is never maximised: the first time a compositor configures such a state, the
// window asks for the plain state back, and returns to its size and place. A compositor that
// configures it again all the same imposes it: the window keeps it until the compositor ends
// it, its content centred.
class ImposedSize : public QObject
{
public:
    ImposedSize(QWidget &window, QWindow &handle)
        : QObject(&window)
        , window_(window)
        , handle_(handle)
    {
        handle.installEventFilter(this);
        connect(&handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (large(state))
                letGo();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &handle_ && event->type() == QEvent::WindowStateChange &&
            event->spontaneous())
            configured(handle_.windowStates());
        return false;
    }

private:
    void configured(Qt::WindowStates states)
    {
        if (large(states)) {
            letGo();
            if (!handedBack_) {
                handedBack_ = true;
                // The toolkit passes a request for the plain state on only once the
                // compositor's state has been applied, which it has by now.
                QTimer::singleShot(0, this, [this] { handle_.setWindowStates(Qt::WindowNoState); });
            }
            return;
        }
        if (states & Qt::WindowMinimized)
            return;
        handedBack_ = false;
        if (fixed_.isValid()) {
            if (fixedLayout_)
                window_.layout()->setSizeConstraint(QLayout::SetFixedSize);
            window_.setFixedSize(fixed_);
            fixed_ = QSize();
        }
    }

    void letGo()
    {
        if (fixed_.isValid() || window_.minimumSize() != window_.maximumSize())
            return;
        QLayout *layout = window_.layout();
        fixed_ = window_.minimumSize();
        fixedLayout_ = layout && layout->sizeConstraint() == QLayout::SetFixedSize;
        if (fixedLayout_)
            layout->setSizeConstraint(QLayout::SetNoConstraint);
        window_.setMinimumSize(0, 0);
        window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    QWidget &window_;
    QWindow &handle_;
    QSize fixed_;
    bool fixedLayout_ = false;
    bool handedBack_ = false;
};

// Windows fonts the descriptions name, and the nearest faces a Linux desktop has.
void substituteFonts()
{
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("IPA Pゴシック"),
                                QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
}

// On X11 the few small squares of a frame cost the program and the server less sent over
// the connection than through a shared-memory image, whose every paint also waits for the
// server to finish with the last one. QT_XCB_NO_MITSHM=0 asks for shared memory again; any
// other value is the toolkit's own switch.
void preferPlainImageTransfer()
{
    const QByteArray choice = qgetenv("QT_XCB_NO_MITSHM");
    if (choice.isNull())
        qputenv("QT_XCB_NO_MITSHM", "1");
    else if (choice == "0")
        qunsetenv("QT_XCB_NO_MITSHM");
}

// Where the toolkit can show a window: true when a display server is named, or a platform
// was chosen explicitly.
bool displayNamed()
{
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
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

// The other keys the game or the window may see.
constexpr std::pair<int, std::uint16_t> namedKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},  {Qt::Key_Return, 13},
    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, 27},  {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},     {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},   {Qt::Key_Delete, 46},   {Qt::Key_Meta, 91},
};

// The virtual-key code of a Qt::Key value, or 0 for a key with none.
std::uint16_t virtualKey(int qtKey)
{
    // Letters and digits share their codes with ASCII in both schemes.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<std::uint16_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return static_cast<std::uint16_t>(112 + (qtKey - Qt::Key_F1));

    for (const auto &[key, code] : namedKeys) {
        if (key == qtKey)
            return code;
    }
    return 0;
}

TShiftState shiftOf(Qt::KeyboardModifiers modifiers)
{
    return ShiftState(modifiers & Qt::ShiftModifier, modifiers & Qt::AltModifier,
                      modifiers & Qt::ControlModifier);
}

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
            const std::uint16_t code = virtualKey(key->key());
            const TShiftState shift = shiftOf(key->modifiers());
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
    n.menuBar->setStyle(n.menuStyle.get());
    n.menuBar->hide();
    layout->setMenuBar(n.menuBar);
    auto *stage = new Stage(n.window.get());
    auto *stageLayout = new QGridLayout(stage);
    stageLayout->setContentsMargins(0, 0, 0, 0);
    n.client = new QWidget(stage);
    // The client area shows the window's plain background, not the stage's black.
    n.client->setAutoFillBackground(true);
    stageLayout->addWidget(n.client, 0, 0, Qt::AlignCenter);
    layout->addWidget(stage);
}

TForm::~TForm() = default;

void TForm::applyWindow()
{
    Native &n = *native_;
    n.window->setObjectName(QString::fromStdString(Name()));
    n.window->setWindowTitle(QString::fromStdString(caption_));
    n.window->setAccessibleName(QString::fromStdString(caption_));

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
        font.setFamily(QString::fromStdString(font_.Name));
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
            const QMargins margins = ExpectedFrame(*n.window);
            const QSize frame = n.window->size().grownBy(margins);
            const QRect area = screen->availableGeometry();
            const TRect placed = CentredFrame(
                frame.width(), frame.height(),
                {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()});
            // The window's own area, inside the frame the window manager will add.
            n.window->setGeometry(
                QRect(QPoint(placed.Left + margins.left(), placed.Top + margins.top()),
                      n.window->size()));
        }
    }
    if (!n.shown)
        FollowImposedSize(*n.window);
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
    native_->gamepads.reset();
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
    checkScaleFactor();
    // Always the window's own menu bar: a global menu would drop entries that have no submenu.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // A screen's scale is rounded to a whole number, so that every playfield pixel shows as
    // an equal square; an explicit QT_SCALE_FACTOR is taken as given.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
    preferPlainImageTransfer();
    startup.previous = qInstallMessageHandler(holdStartupMessage);
    // The toolkit may also end the program itself while it starts; what it said is shown.
    std::atexit(passHeldMessages);
    native_->app = std::make_unique<QApplication>(native_->argc, native_->argv);
    passHeldMessages();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        qApp->installNativeEventFilter(&native_->destroyedWindows);
    substituteFonts();
    InstallAccessibility();
    QIcon icon;
    for (const int size : iconSizes)
        icon.addFile(QStringLiteral(":/res/icons/torvimo-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    applyTitle();
    applyDesktopId();
    return true;
}

void TApplication::applyTitle()
{
    if (native_->app)
        QApplication::setApplicationDisplayName(QString::fromStdString(title_));
}

void TApplication::applyDesktopId()
{
    if (!native_->app || desktopId_.empty())
        return;
    QGuiApplication::setDesktopFileName(QString::fromStdString(desktopId_));
    QCoreApplication::setApplicationName(QString::fromStdString(desktopId_));
}

void FollowImposedSize(QWidget &window)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    window.winId();
    if (QWindow *handle = window.windowHandle())
        new ImposedSize(window, *handle);
}

int TApplication::run(TForm &main)
{
    // Once the loop runs, so that opening the gamepads does not hold the window back.
    QTimer::singleShot(0, qApp, [this, &main] { native_->gamepads = ReadGamepads(main); });
    return QApplication::exec();
}

} // namespace torvimo
