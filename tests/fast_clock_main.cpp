// The game with a fast clock, for the end-to-end cases whose subject is not time: the result
// box, Start again, the end of a game under a window manager. Each of the game's 30 seconds
// lasts FastSecondMs, so a game ends in 6 s; the frame tick keeps its 30 ms, so steering
// and drawing are as in the real game. Only the tests build it: the program players get has
// no way to change its clock.
#include "form1.h"
#include "startup.h"

using namespace torvimo;

namespace {

constexpr int FastSecondMs = 200;

class FastClockForm : public TForm1
{
protected:
    void Loaded() override
    {
        TForm1::Loaded();
        Timer2->setInterval(FastSecondMs);
    }
};

FastClockForm *FastClock = nullptr;

} // namespace

int main(int argc, char *argv[])
{
    return RunApplication(argc, argv, FastClock);
}
