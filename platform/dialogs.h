// Modal message boxes titled with the application's title, and their hold on the windows'
// input.
#pragma once

#include <initializer_list>
#include <string>

namespace torvimo {

enum TMsgDlgType { mtError, mtCustom };
enum TMsgDlgBtn { mbOK };
enum TModalResult { mrOk = 1 };

// Shows msg (UTF-8) centred on the screen with its one OK button, the default one, which
// Escape chooses too, and waits until the player closes the box. A carriage return breaks
// the line; mtCustom shows no icon. Returns mrOk.
int MessageDlg(const std::string &msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn> buttons,
               int helpContext);

// Whether a message box is open. Until the last one closes no window takes a key, a shortcut
// or a menu choice, whatever it comes from.
bool MessageBoxOpen();

// Shows the box; msg breaks its lines with line feeds alone. True once the player has closed it;
// false where the toolkit cannot wait for the player (a page), and the box stays open: the backend
// then calls MessageBoxClosed() when it closes.
bool ShowMessageBox(const std::string &msg, TMsgDlgType type); // backend
void MessageBoxClosed();
// Chooses the open box's OK, as the player would.
void ChooseMessageBoxOK(); // backend

} // namespace torvimo
