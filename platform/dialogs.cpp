#include "dialogs.h"

namespace torvimo {

namespace {

// Boxes shown and not yet closed: a box may come up over another (an error in the middle of
// showing one), and the page queues them.
int openBoxes = 0;

// A carriage return breaks the line, alone or before a line feed; the backends are given a line
// feed for each break.
std::string lineFeeds(const std::string &msg)
{
    std::string text;
    text.reserve(msg.size());
    for (std::size_t i = 0; i < msg.size(); ++i) {
        if (msg[i] != '\r')
            text += msg[i];
        else if (i + 1 == msg.size() || msg[i + 1] != '\n')
            text += '\n';
    }
    return text;
}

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
        closed = ShowMessageBox(lineFeeds(msg), type);
    } catch (...) {
        MessageBoxClosed();
        throw;
    }
    if (closed)
        MessageBoxClosed();
    return mrOk;
}

} // namespace torvimo
