#include "dialogs.h"

namespace torvimo {

namespace {

// Boxes shown and not yet closed: a box may come up over another (an error in the middle of
// showing one), and the page queues them.
int openBoxes = 0;

} // namespace

bool MessageBoxOpen()
{
    return openBoxes > 0;
}

void MessageBoxClosed()
{
    if (openBoxes > 0)
        --openBoxes;
}

int MessageDlg(const std::string &msg, TMsgDlgType type, std::initializer_list<TMsgDlgBtn>, int)
{
    ++openBoxes;
    bool closed = true;
    try {
        closed = ShowMessageBox(msg, type);
    } catch (...) {
        MessageBoxClosed();
        throw;
    }
    if (closed)
        MessageBoxClosed();
    return mrOk;
}

} // namespace torvimo
