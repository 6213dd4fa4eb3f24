// The yardstick for the whole-process figures: the least a Qt window does that has the
// game's menu bar, repaints a 400 x 250 image every 30 ms for 30 seconds after F2, and then
// shows one message box. Like the measuring build it prints the span's length and the CPU
// time the process used over it.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// At 30 ms a tick, 1000 ticks make the 30 seconds.
constexpr int Ticks = 1000;

// Counts all threads of the process since it began, so only the difference of two readings is
// meaningful.
double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class Frame : public QWidget
{
public:
    Frame()
        : image_(400, 250, QImage::Format_RGB32)
    {
        setFixedSize(400, 250);
        image_.fill(Qt::black);
    }

    void next()
    {
        image_.fill(Qt::black);
        // Only schedules a paint event: the drawing happens after tick returns, and requests still
        // pending are merged into one.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

class Baseline : public QWidget
{
public:
    Baseline()
    {
        setWindowTitle(QStringLiteral("Baseline"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Keeps the window at its layout's size hint, so it fits the menu bar and the fixed frame.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto *bar = new QMenuBar(this);
        bar->setNativeMenuBar(false);
        for (const char *caption :
             {"&Start(F2)", "    Score:", "0", "    HiScore:", "0", "   残り時間:", "30"})
            bar->addAction(QString::fromUtf8(caption));
        // Relies on the start caption being first in the list above.
        QAction *start = bar->actions().front();
        start->setShortcut(Qt::Key_F2);
        connect(start, &QAction::triggered, this, &Baseline::begin);
        layout->setMenuBar(bar);
        layout->addWidget(&frame_);

        // Qt's default coarse timer may stray by about 5%, or 1.5 ms in 30, which would stretch or
        // shorten the run.
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(30);
        connect(&timer_, &QTimer::timeout, this, &Baseline::tick);
    }

private:
    void begin()
    {
        // Both readings and the count are reset together, so pressing F2 during a run restarts the
        // measurement from zero.
        started_ = std::chrono::steady_clock::now();
        cpuAtStart_ = cpuSeconds();
        ticks_ = 0;
        timer_.start();
    }

    void tick()
    {
        frame_.next();
        // The first 999 ticks return here; the 1000th goes on to stop the timer and report.
        if (++ticks_ < Ticks)
            return;
        timer_.stop();
        const std::chrono::duration<double> length = std::chrono::steady_clock::now() - started_;
        std::printf("game_seconds=%.3f frame_ticks=%d cpu_seconds=%.3f\n", length.count(), ticks_,
                    cpuSeconds() - cpuAtStart_);
        // The message box blocks until it is closed, so the figures are taken and flushed first; a
        // piped stdout would otherwise hold the line back.
        std::fflush(stdout);
        QMessageBox::information(this, QStringLiteral("Baseline"),
                                 QString::fromUtf8("時間切れ～\n\nYour Score:0"));
    }

    // The layout makes this widget a child of the window, yet it is not deleted twice: members are
    // destroyed before the QWidget base, and a dying child leaves its parent's list.
    Frame frame_;
    QTimer timer_;
    std::chrono::steady_clock::time_point started_;
    double cpuAtStart_ = 0;
    int ticks_ = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Baseline window;
    window.show();
    window.activateWindow();
    return QApplication::exec();
}
