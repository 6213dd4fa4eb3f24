// The game with a tick counter, for the whole-process figures only: the shipped program
// counts nothing. At the end of each game it prints the game's real length from Start to
// the result box, how many frame ticks ran, the CPU time the process used over the game, and
// the median, 99th percentile and longest interval between two frame ticks.
#include "form1.h"
#include "startup.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

using namespace torvimo;

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class MeasuredForm : public TForm1
{
public:
    void showResult(std::string_view text) override
    {
        const std::chrono::duration<double> length = Clock::now() - started_;
        const double cpu = cpuSeconds() - cpuAtStart_;
        const int count = std::min(ticks_ - 1, static_cast<int>(intervals_.size()));
        const auto first = intervals_.begin();
        const auto rank = [&](double share) {
            const auto at = first + std::min(count - 1, static_cast<int>(share * count));
            std::nth_element(first, at, first + count);
            return at->count();
        };
        std::printf("game_seconds=%.3f frame_ticks=%d cpu_seconds=%.3f", length.count(), ticks_,
                    cpu);
        if (count > 0)
            std::printf(" interval_median_ms=%.2f interval_p99_ms=%.2f interval_max_ms=%.2f",
                        rank(0.5), rank(0.99), rank(1.0));
        std::printf("\n");
        std::fflush(stdout);
        TForm1::showResult(text);
    }

protected:
    // Around the game's own handlers of Start and the frame tick, as the description binds
    // them.
    void Loaded() override
    {
        TForm1::Loaded();
        New1->OnClick = [this, start = New1->OnClick](TComponent *sender) {
            started_ = Clock::now();
            cpuAtStart_ = cpuSeconds();
            ticks_ = 0;
            start(sender);
        };
        Timer1->OnTimer = [this, tick = Timer1->OnTimer](TComponent *sender) {
            const Clock::time_point now = Clock::now();
            if (ticks_ > 0 && ticks_ <= static_cast<int>(intervals_.size()))
                intervals_[ticks_ - 1] = now - lastTick_;
            lastTick_ = now;
            ++ticks_;
            tick(sender);
        };
    }

private:
    Clock::time_point started_;
    Clock::time_point lastTick_;
    double cpuAtStart_ = 0;
    int ticks_ = 0;
    // Room for a whole game's intervals and then some, made once: a tick allocates nothing.
    std::array<Milliseconds, 2048> intervals_{};
};

MeasuredForm *Measured = nullptr;

} // namespace

int main(int argc, char *argv[])
{
    return RunApplication(argc, argv, Measured);
}
