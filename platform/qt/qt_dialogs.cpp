#include "dialogs.h"
#include "forms.h"

#include <QApplication>
#include <QEventLoop>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace torvimo {

namespace {

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonKind
{
    QMessageBox::StandardButton standard;
    TModalResult result;
};

ButtonKind buttonOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes:
        return {QMessageBox::Yes, mrYes};
    case mbNo:
        return {QMessageBox::No, mrNo};
    case mbOK:
        return {QMessageBox::Ok, mrOk};
    case mbCancel:
        break;
    }
    return {QMessageBox::Cancel, mrCancel};
}

// Input meant for any window but the box is dropped while the box is open.
class InputBlocker : public QObject
{
public:
    explicit InputBlocker(const QWidget &box)
        : box_(box)
    {}

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        const auto *widget = qobject_cast<const QWidget *>(receiver);
        if (widget)
            return widget->window() != &box_;
        const auto *window = qobject_cast<const QWindow *>(receiver);
        return window && window != box_.windowHandle();
    }

private:
    const QWidget &box_;
};

// Modal for the player: until the box closes no other window takes input, and none looks
// disabled. The toolkit's own modality is not used because it also swallows the main
// window's close request, and closing the main window must end the program even while a
// box is open.
void runModal(QMessageBox &box)
{
    QWindow *owner = QGuiApplication::focusWindow();
    InputBlocker blocker(box);
    qApp->installEventFilter(&blocker);

    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.setWindowModality(Qt::NonModal);
    box.adjustSize();
    box.winId();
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
    box.hide();

    qApp->removeEventFilter(&blocker);
    if (owner && owner->isVisible())
        owner->requestActivate();
}

} // namespace

int MessageDlg(const std::string &msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
               int)
{
    // Plain-text labels do not break at a lone carriage return; the text itself keeps them.
    QString shown = QString::fromUtf8(msg.data(), static_cast<qsizetype>(msg.size()));
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    const QString title = Application ? QString::fromStdString(Application->Title())
                                      : QApplication::applicationDisplayName();
    QMessageBox box(iconOf(type), title, shown);
    box.setTextFormat(Qt::PlainText);
    QAbstractButton *first = nullptr;
    for (const TMsgDlgBtn button : buttons) {
        QAbstractButton *added = box.addButton(buttonOf(button).standard);
        added->setIcon(QIcon()); // plain text buttons, as on every other desktop
        if (!first)
            first = added;
    }
    if (!first)
        first = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(qobject_cast<QPushButton *>(first));
    // Escape takes the Cancel or No button where there is one, else the only button.
    if (buttons.size() <= 1)
        box.setEscapeButton(first);
    runModal(box);

    const QAbstractButton *clicked = box.clickedButton();
    for (const TMsgDlgBtn button : buttons) {
        if (clicked && clicked == box.button(buttonOf(button).standard))
            return buttonOf(button).result;
    }
    return clicked ? mrOk : mrCancel;
}

} // namespace torvimo
