#include "dialogs.h"
#include "native.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <utility>

namespace torvimo {

namespace {

// The box being shown, if any.
QPointer<QMessageBox> shownBox;

// Title bars as desktops draw them: text up to 14 pixels high, and on each side of the
// centred title up to 80 pixels of buttons, icon and margins (three buttons of about 18
// pixels with their spacing, or the window icon on the other side).
namespace titleBar {
constexpr int TextPixels = 14;
constexpr int ButtonsWidth = 80;
} // namespace titleBar

// As a Windows message box widens for its caption, the box is at least as wide as its
// title bar needs to show the title whole: the title in a title bar's face, centred between
// the title bar's buttons.
void WidenForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setPixelSize(titleBar::TextPixels);
    font.setBold(true);
    const int width =
        QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 2 * titleBar::ButtonsWidth;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// While the box is open it is in charge: whenever another window of the program becomes
// active, by a click on it or by the window manager, the box is raised and asks for the focus
// back. Keys that reach another window all the same go to the box, as a Wayland compositor
// may keep the keyboard on a clicked window and refuse to hand it back; other input meant for
// any other window is dropped.
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(QWidget &box)
        : box_(box)
    {}

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const auto *widget = qobject_cast<const QWidget *>(receiver);
        const auto *window = qobject_cast<const QWindow *>(receiver);
        // Another window of the program, the toolkit's or the widget's view of it.
        const bool other =
            (widget && widget->window() != &box_) || (window && window != box_.windowHandle());
        if (event->type() == QEvent::WindowActivate) {
            if (other && widget && widget->isWindow())
                takeCharge();
            return false;
        }
        if (event->type() == QEvent::MouseButtonPress && other)
            takeCharge();
        if (!other)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken as the key's own, so that no shortcut of that window runs and the key
            // itself comes next.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (window && box_.windowHandle()) {
                const std::unique_ptr<QKeyEvent> copy(static_cast<QKeyEvent *>(event)->clone());
                QCoreApplication::sendEvent(box_.windowHandle(), copy.get());
            }
            return true;
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }

private:
    void takeCharge()
    {
        QTimer::singleShot(0, &box_, [this] {
            box_.raise();
            box_.activateWindow();
        });
    }

    QWidget &box_;
};

// Modal for the player: until the box closes no other window takes input, and none looks
// disabled. The toolkit's own modality is not used because it also swallows the main
// window's close request, and closing the main window must end the program even while a
// box is open.
void runModal(QMessageBox &box)
{
    const QPointer<QMessageBox> outer = std::exchange(shownBox, &box);
    // The box belongs to the main window, whatever had the focus when it came up, so that
    // window managers keep it above that window.
    const TForm *main = Application ? Application->MainForm() : nullptr;
    const QPointer<QWindow> owner = main && main->native().window->isVisible()
                                        ? main->native().window->windowHandle()
                                        : QGuiApplication::focusWindow();
    // While the box is open that window takes no focus, neither from the window manager
    // nor from the toolkit, which asks for the focus for a window that is clicked.
    const bool ownerTakesFocus = owner && !(owner->flags() & Qt::WindowDoesNotAcceptFocus);
    if (owner)
        owner->setFlag(Qt::WindowDoesNotAcceptFocus);
    InputBlocker blocker(box);
    FocusRelay relay(box);
    qApp->installEventFilter(&blocker);
    // The keyboard goes back to that window as the box closes, while the box still has it:
    // a Wayland compositor hands the focus to another surface, a minimised window included,
    // only on behalf of the surface that has it, with the serial of the key that closed it.
    bool handedBack = false;
    const auto handBack = [&] {
        if (std::exchange(handedBack, true))
            return;
        qApp->removeEventFilter(&blocker);
        if (!owner)
            return;
        owner->setFlag(Qt::WindowDoesNotAcceptFocus, !ownerTakesFocus);
        if (owner->isVisible())
            owner->requestActivate();
    };
    QObject::connect(&box, &QMessageBox::buttonClicked, &box, handBack);

    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.setWindowModality(Qt::NonModal);
    box.adjustSize();
    box.winId();
    // The box keeps a fixed size, and a window system may still impose another one.
    FollowImposedSize(box);
    if (owner)
        box.windowHandle()->setTransientParent(owner);
    if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.show();
    box.raise();
    box.activateWindow();
    loop.exec();
    handBack();
    box.hide();
    shownBox = outer;
}

} // namespace

bool ShowMessageBox(const std::string &msg, TMsgDlgType type)
{
    const QString shown = QString::fromStdString(msg);
    const QString title = Application ? QString::fromStdString(Application->Title())
                                      : QApplication::applicationDisplayName();
    QMessageBox box(type == mtError ? QMessageBox::Critical : QMessageBox::NoIcon, title, shown);
    // In the face of the window it speaks for, which serves the Japanese texts: the box's
    // own default would fall back to a second Japanese face, mapped only for it.
    const QWidget *owner = QApplication::activeWindow();
    if (!owner && Application && Application->MainForm())
        owner = Application->MainForm()->native().window.get();
    if (owner)
        box.setFont(owner->font());
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    ok->setIcon(QIcon()); // plain text buttons, as on every other desktop
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    WidenForTitle(box);
    runModal(box);
    return true;
}

void ChooseMessageBoxOK()
{
    if (shownBox && shownBox->defaultButton())
        shownBox->defaultButton()->click();
}

} // namespace torvimo
