// Menu entries, timers and images on Qt.
#include "native.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QSocketNotifier>
#include <QWindow>

#include <cmath>
#include <cstdint>
#include <cstring>

#include <sys/timerfd.h>
#include <unistd.h>

namespace torvimo {

namespace {

// Shows an image's bitmap. Before the first drawing it paints nothing and the window's
// plain background shows through.
class ImageView : public QWidget
{
public:
    ImageView(const QImage &frame, QWidget &parent)
        : QWidget(&parent)
        , frame_(frame)
    {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (frame_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Shown one to one, only the areas asked for are copied. Scaled, the whole image is
        // drawn through the clip of those areas, so that every screen pixel takes the same
        // image pixel as in a whole repaint.
        const qreal ratio = devicePixelRatioF();
        if (frame_.size() == size() && ratio == std::round(ratio)) {
            for (const QRect &area : event->region())
                painter.drawImage(area.topLeft(), frame_, area);
            return;
        }
        painter.drawImage(rect(), frame_);
    }

private:
    const QImage &frame_;
};

// Shown one to one, the changed areas, where no other widget covers them, are copied
// straight into the window's backing store and sent to the display: no paint event, no
// painter. Anything else, a scaled image or a window not on screen, goes through the
// toolkit's own repaint.
bool presentDirectly(QWidget &view, const QImage &frame, QRegion region)
{
    QWidget *top = view.window();
    QWindow *window = top->windowHandle();
    QBackingStore *store = view.backingStore();
    if (frame.isNull() || frame.size() != view.size() || !view.isVisible() || !store || !window ||
        !window->isExposed() || window->devicePixelRatio() != 1.0)
        return false;

    region &= view.visibleRegion();
    if (region.isEmpty())
        return true;
    const QPoint offset = view.mapTo(top, QPoint(0, 0));
    const QRegion shown = region.translated(offset);
    // The store may hand out another buffer for each paint: it is asked for once painting.
    store->beginPaint(shown);
    auto *target = dynamic_cast<QImage *>(store->paintDevice());
    const bool sameLayout = target && (target->format() == QImage::Format_RGB32 ||
                                       target->format() == QImage::Format_ARGB32_Premultiplied);
    if (!sameLayout || target->devicePixelRatio() != 1.0 ||
        !target->rect().contains(QRect(offset, frame.size()))) {
        store->endPaint();
        return false;
    }
    for (const QRect &area : region) {
        const auto bytes = static_cast<std::size_t>(area.width()) * sizeof(TColor);
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::memcpy(target->scanLine(y + offset.y()) + (area.left() + offset.x()) * 4,
                        frame.constScanLine(y) + area.left() * 4, bytes);
    }
    store->endPaint();
    store->flush(shown, window);
    return true;
}

} // namespace

TMenuItem::TMenuItem(std::string name, TMainMenu &menu)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    menu.form().native().menuBar->addAction(&native_->action);
    QObject::connect(&native_->action, &QAction::triggered, [this] { Click(); });
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::applyCaption()
{
    native_->action.setText(QString::fromStdString(caption_));
}

void TMenuItem::applyEnabled()
{
    native_->action.setEnabled(enabled_);
}

void TMenuItem::applyAccessibleName()
{
    SetAccessibleName(native_->action, QString::fromStdString(accessibleName_));
}

// A kernel timer on the steady clock, armed for the due time itself: the toolkit's precise
// timers wake the event loop by whole milliseconds, up to one late on every tick.
TTimer::TTimer(std::string name)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    Native &n = *native_;
    n.fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (n.fd < 0)
        return;
    n.notifier = std::make_unique<QSocketNotifier>(n.fd, QSocketNotifier::Read);
    QObject::connect(n.notifier.get(), &QSocketNotifier::activated, [this] {
        std::uint64_t expiries = 0;
        if (read(native_->fd, &expiries, sizeof expiries) == sizeof expiries)
            Woke();
    });
}

TTimer::~TTimer()
{
    setEnabled(false);
    native_->notifier.reset();
    if (native_->fd >= 0)
        close(native_->fd);
}

// The steady clock is CLOCK_MONOTONIC.
bool TTimer::arm(TickSchedule::Clock::time_point due)
{
    const auto ns = std::chrono::nanoseconds(due.time_since_epoch()).count();
    const itimerspec once{
        {}, {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}};
    return native_->fd >= 0 && timerfd_settime(native_->fd, TFD_TIMER_ABSTIME, &once, nullptr) == 0;
}

// Disarming also drops an expiry not yet read.
void TTimer::disarm()
{
    const itimerspec off{};
    if (native_->fd >= 0)
        timerfd_settime(native_->fd, 0, &off, nullptr);
}

TImage::TImage(std::string name, TForm &form)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    native_->view = new ImageView(native_->frame, *form.native().client);
}

TImage::~TImage()
{
    delete native_->view;
}

void TImage::canvasMade()
{
    // The screen image reads the canvas's pixels in place: no copy per frame.
    native_->frame =
        QImage(reinterpret_cast<const uchar *>(canvas_->bits()), canvas_->width(),
               canvas_->height(), canvas_->width() * int{sizeof(TColor)}, QImage::Format_RGB32);
    native_->view->setAttribute(Qt::WA_OpaquePaintEvent);
}

// The repaint happens here and now, within the tick that drew the frame, rather than one
// pass of the event loop later.
void TImage::Repaint()
{
    native_->view->repaint();
}

void TImage::Repaint(std::span<const TRect> areas)
{
    QRegion region;
    for (const TRect &area : areas)
        region += QRect(area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top);
    if (!presentDirectly(*native_->view, native_->frame, region))
        native_->view->repaint(region);
}

void TImage::applyBounds()
{
    native_->view->setGeometry(bounds_.Left, bounds_.Top, bounds_.Right - bounds_.Left,
                               bounds_.Bottom - bounds_.Top);
}

void TImage::applyVisible()
{
    native_->view->setVisible(visible_);
}

void TImage::applyAccessibleName()
{
    native_->view->setAccessibleName(QString::fromStdString(accessibleName_));
}

} // namespace torvimo
