#include "components.h"

#include "dialogs.h"

#include <QAction>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

namespace torvimo {

TComponent::TComponent(QString name)
    : name_(std::move(name))
{}

TComponent::~TComponent() = default;

void RunHandler(const std::function<void()> &handler)
{
    if (!handler)
        return;
    try {
        handler();
    } catch (const std::exception &error) {
        MessageDlg(QString::fromUtf8(error.what()), mtError, {mbOK}, 0);
    }
}

TMenuItem::TMenuItem(QString name, QMenuBar &bar)
    : TComponent(std::move(name))
    , action_(std::make_unique<QAction>())
{
    bar.addAction(action_.get());
    QObject::connect(action_.get(), &QAction::triggered, [this] {
        RunHandler([this] {
            if (OnClick)
                OnClick(this);
        });
    });
}

TMenuItem::~TMenuItem() = default;

QString TMenuItem::Caption() const
{
    return action_->text();
}

void TMenuItem::setCaption(const QString &caption)
{
    action_->setText(caption);
}

bool TMenuItem::Enabled() const
{
    return action_->isEnabled();
}

void TMenuItem::setEnabled(bool enabled)
{
    action_->setEnabled(enabled);
}

void TMenuItem::Click()
{
    if (Enabled())
        action_->trigger();
}

TMainMenu::TMainMenu(QString name, QMenuBar &bar)
    : TComponent(std::move(name))
    , bar_(bar)
{}

TMenuItem &TMainMenu::Add(QString name)
{
    items_.push_back(std::make_unique<TMenuItem>(std::move(name), bar_));
    return *items_.back();
}

bool TMainMenu::IsShortCut(TShortCut shortCut)
{
    if (shortCut == 0)
        return false;
    for (const auto &item : items_) {
        if (item->ShortCut() == shortCut && item->Enabled()) {
            item->Click();
            return true;
        }
    }
    return false;
}

TTimer::TTimer(QString name)
    : TComponent(std::move(name))
{
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        RunHandler([this] {
            if (OnTimer)
                OnTimer(this);
        });
    });
}

void TTimer::setEnabled(bool enabled)
{
    if (!enabled) {
        timer_.stop();
        return;
    }
    if (timer_.isActive())
        return;
    timer_.start();
    if (!timer_.isActive())
        throw EOutOfResources("Not enough timers available.");
}

void TTimer::setInterval(int ms)
{
    timer_.setInterval(ms);
}

class TImage::View : public QWidget
{
public:
    View(TImage &image, QWidget &parent)
        : QWidget(&parent)
        , image_(image)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Before its first drawing the image paints nothing and the window's plain
        // background shows through.
        if (image_.frame_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(rect(), image_.frame_);
    }

private:
    TImage &image_;
};

TImage::TImage(QString name, QWidget &parent)
    : TComponent(std::move(name))
    , view_(std::make_unique<View>(*this, parent))
{}

TImage::~TImage() = default;

TCanvas &TImage::Canvas()
{
    if (!canvas_) {
        canvas_.emplace(view_->width(), view_->height());
        // The screen image reads the canvas's pixels in place: no copy per frame.
        frame_ =
            QImage(reinterpret_cast<const uchar *>(canvas_->bits()), canvas_->width(),
                   canvas_->height(), canvas_->width() * int{sizeof(TColor)}, QImage::Format_RGB32);
        view_->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    return *canvas_;
}

void TImage::Repaint()
{
    view_->update();
}

bool TImage::Visible() const
{
    return !view_->isHidden();
}

void TImage::setVisible(bool visible)
{
    view_->setVisible(visible);
}

void TImage::setBounds(int left, int top, int width, int height)
{
    view_->setGeometry(left, top, width, height);
}

} // namespace torvimo
