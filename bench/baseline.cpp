// The yardstick for the whole-process figures: the least a Qt window can do that shows a
// 400 x 250 image repainted every 30 ms.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Baseline : public QWidget
{
public:
    Baseline()
        : image_(400, 250, QImage::Format_RGB32)
    {
        setWindowTitle(QStringLiteral("Baseline"));
        setFixedSize(400, 250);
        image_.fill(Qt::black);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            image_.fill(Qt::black);
            update();
        });
        timer_.start(30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
    QTimer timer_;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Baseline window;
    window.show();
    return QApplication::exec();
}
