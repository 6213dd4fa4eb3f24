/*
 * Passes the window's events to game_ and carries the game's calls back out to the menu entries,
 * two timers, the playfield and a message box. The rules and their state stay in game_, so these
 * methods only forward. Loaded has to run before the first frame, because it makes the playfield
 * that blankFrame and drawFrame dereference unchecked.
 */
#include "form1.h"

#include "dialogs.h"
#include "rtl.h"

namespace torvimo {

TForm1 *Form1 = nullptr;

namespace {

// The words of a label entry: its caption without the blanks around it and the colon.
std::string labelWords(const std::string &caption)
{
    const auto first = caption.find_first_not_of(' ');
    const auto last = caption.find_last_not_of(": ");
    // "    HiScore:" has first 4 and last 10, so 7 characters remain: "HiScore". Blanks alone
    // leave first at npos and give an empty string.
    return first == std::string::npos || last < first ? std::string()
                                                      : caption.substr(first, last - first + 1);
}

} // namespace

TForm1::TForm1()
    : game_(*this, Random)
{}

void TForm1::Loaded()
{
    // Playfield binds references to both images, which are still null while the form is
    // constructed; hence the optional, filled here.
    playfield_.emplace(*Image1, *Image2);

    // Screen readers call each value entry by the words of the label entry before it.
    Image1->setAccessibleName("Playfield");
    for (const auto &[label, value] : {std::pair{N1, N01}, {HiScore1, N02}, {K1, N03}})
        value->setAccessibleName(labelWords(label->Caption()));
}

void TForm1::FormCreate(TComponent *)
{
    Randomize();
    // Game::start resets the score but not HiScore, so the best score lasts from game to game.
    game_.state().HiScore = 0;
    setClientHeight(rules::FieldHeight);
    setClientWidth(rules::FieldWidth);
}

void TForm1::New1Click(TComponent *)
{
    game_.start();
}

void TForm1::Timer1Timer(TComponent *)
{
    game_.tick();
}

void TForm1::Timer2Timer(TComponent *)
{
    game_.clockTick();
}

void TForm1::FormKeyDown(TComponent *, std::uint16_t &Key, TShiftState)
{
    game_.keyDown(Key);
}

void TForm1::FormKeyUp(TComponent *, std::uint16_t &Key, TShiftState)
{
    game_.keyUp(Key);
}

void TForm1::setStartEnabled(bool enabled)
{
    New1->setEnabled(enabled);
}

void TForm1::setScoreText(std::string_view text)
{
    N01->setCaption(std::string(text));
}

void TForm1::setHiScoreText(std::string_view text)
{
    N02->setCaption(std::string(text));
}

void TForm1::setTimeText(std::string_view text)
{
    N03->setCaption(std::string(text));
}

void TForm1::setFrameTimerEnabled(bool enabled)
{
    Timer1->setEnabled(enabled);
}

void TForm1::setClockTimerEnabled(bool enabled)
{
    Timer2->setEnabled(enabled);
}

void TForm1::blankFrame()
{
    playfield_->blankFrame();
}

void TForm1::drawFrame(int tx, int ty, int px, int py)
{
    playfield_->drawFrame(tx, ty, px, py);
}

void TForm1::showResult(std::string_view text)
{
    // Game::clockTick has already stopped both timers when it calls this.
    MessageDlg(std::string(text), mtCustom, {mbOK}, 0);
}

} // namespace torvimo
