// Menu entries, timers and images on Qt.
#include "native.h"

#include <QPainter>

namespace torvimo {

namespace {

QString fromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Shows an image's bitmap. Before the first drawing it paints nothing and the window's
// plain background shows through.
class ImageView : public QWidget
{
public:
    ImageView(const QImage &frame, QWidget &parent)
        : QWidget(&parent)
        , frame_(frame)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (frame_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(rect(), frame_);
    }

private:
    const QImage &frame_;
};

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
    native_->action.setText(fromUtf8(caption_));
}

void TMenuItem::applyEnabled()
{
    native_->action.setEnabled(enabled_);
}

void TMenuItem::applyAccessibleName()
{
    SetAccessibleName(native_->action, fromUtf8(accessibleName_));
}

TTimer::TTimer(std::string name)
    : TComponent(std::move(name))
    , native_(std::make_unique<Native>())
{
    // The toolkit's coarse timers drift by a few percent.
    native_->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&native_->timer, &QTimer::timeout, [this] { Fire(); });
}

TTimer::~TTimer() = default;

bool TTimer::start()
{
    native_->timer.start(interval_);
    return native_->timer.isActive();
}

void TTimer::stop()
{
    native_->timer.stop();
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

void TImage::Repaint()
{
    native_->view->update();
}

void TImage::Repaint(std::span<const TRect> areas)
{
    for (const TRect &area : areas)
        native_->view->update(area.Left, area.Top, area.Right - area.Left, area.Bottom - area.Top);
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
    native_->view->setAccessibleName(fromUtf8(accessibleName_));
}

} // namespace torvimo
