// The game with a tick counter, for the whole-process figures only: the shipped program
// counts nothing. At the end of each game it prints the game's real length from Start to
// the result box and how many frame ticks ran.
#include "form1.h"
#include "startup.h"

#include <chrono>
#include <cstdio>

using namespace torvimo;

namespace {

class MeasuredForm : public TForm1
{
public:
    void showResult(std::string_view text) override
    {
        const std::chrono::duration<double> length = std::chrono::steady_clock::now() - started_;
        std::printf("game_seconds=%.3f frame_ticks=%d\n", length.count(), ticks_);
        std::fflush(stdout);
        TForm1::showResult(text);
    }

protected:
    TNotifyEvent NotifyHandler(std::string_view name) override
    {
        TNotifyEvent handler = TForm1::NotifyHandler(name);
        if (name == "New1Click")
            return [this, handler](TComponent *sender) {
                started_ = std::chrono::steady_clock::now();
                ticks_ = 0;
                handler(sender);
            };
        if (name == "Timer1Timer")
            return [this, handler](TComponent *sender) {
                ++ticks_;
                handler(sender);
            };
        return handler;
    }

private:
    std::chrono::steady_clock::time_point started_;
    int ticks_ = 0;
};

MeasuredForm *Measured = nullptr;

} // namespace

int main(int argc, char *argv[])
{
    return RunApplication(argc, argv, Measured);
}
