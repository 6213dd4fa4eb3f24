// Modal message boxes titled with the application's title.
#pragma once

#include <initializer_list>
#include <string>

namespace torvimo {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Shows msg (UTF-8) centred on the screen and waits until the player closes the box; no
// other window of the program takes input meanwhile. A carriage return breaks the line;
// mtCustom shows no icon. The first button is the default one; Escape chooses Cancel or No
// where there is one, else the only button. Returns the chosen button's result.
int MessageDlg(const std::string &msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
               int helpContext); // backend

} // namespace torvimo
