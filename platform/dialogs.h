// Modal message boxes titled with the application's title.
#pragma once

#include <QString>

#include <initializer_list>

namespace torvimo {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Shows msg centred on the screen and waits until the player closes the box. A carriage
// return breaks the line; mtCustom shows no icon. The first button is the default one.
int MessageDlg(const QString &msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
               int helpContext);

} // namespace torvimo
