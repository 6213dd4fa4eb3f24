// Message boxes in the page. A browser cannot wait inside a call for the player, so
// MessageDlg shows its box and returns at once; the box stays modal to the player, and the
// window takes no input until it is closed. Every box has the one OK button, which is all the
// program asks for.
#include "dialogs.h"
#include "native.h"

namespace torvimo {

namespace web {

bool MessageBoxOpen()
{
    return torvimo_message_box_open() != 0;
}

} // namespace web

int MessageDlg(const std::string &msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn>, int)
{
    const std::string title = Application ? Application->Title() : std::string();
    torvimo_message_box(title.c_str(), msg.c_str(), type == mtError ? 1 : 0);
    return mrOk;
}

} // namespace torvimo
