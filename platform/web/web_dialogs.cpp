// Message boxes in the page. A browser cannot wait inside a call for the player, so the box is
// shown and the call returns at once; the box stays modal to the player and tells when it
// closes.
#include "dialogs.h"
#include "native.h"

#include <emscripten/emscripten.h>

namespace torvimo {

// The page's box has no icon, for an error neither.
bool ShowMessageBox(const std::string &msg, TMsgDlgType)
{
    const std::string title = Application ? Application->Title() : std::string();
    torvimo_message_box(title.c_str(), msg.c_str());
    return false;
}

void ChooseMessageBoxOK()
{
    torvimo_message_box_ok();
}

} // namespace torvimo

extern "C" EMSCRIPTEN_KEEPALIVE void torvimo_message_box_closed()
{
    torvimo::MessageBoxClosed();
}
