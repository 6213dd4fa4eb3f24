#include "dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace torvimo {

namespace {

QMessageBox::Icon iconOf(TMsgDlgType type) {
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

struct ButtonKind {
    QMessageBox::StandardButton standard;
    TModalResult result;
};

ButtonKind buttonOf(TMsgDlgBtn button) {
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

} // namespace

int MessageDlg(const QString &msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
               int) {
    // Plain-text labels do not break at a lone carriage return; the text itself keeps them.
    QString shown = msg;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // No parent: the box is centred on the screen and blocks every window of the program.
    QMessageBox box(iconOf(type), QApplication::applicationDisplayName(), shown);
    box.setTextFormat(Qt::PlainText);
    QAbstractButton *first = nullptr;
    for (const TMsgDlgBtn button : buttons) {
        QAbstractButton *added = box.addButton(buttonOf(button).standard);
        if (!first)
            first = added;
    }
    if (!first)
        first = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(qobject_cast<QPushButton *>(first));
    // Escape takes the Cancel or No button where there is one, else the only button.
    if (buttons.size() <= 1)
        box.setEscapeButton(first);
    box.exec();

    const QAbstractButton *clicked = box.clickedButton();
    for (const TMsgDlgBtn button : buttons) {
        if (clicked && clicked == box.button(buttonOf(button).standard))
            return buttonOf(button).result;
    }
    return clicked ? mrOk : mrCancel;
}

} // namespace torvimo
