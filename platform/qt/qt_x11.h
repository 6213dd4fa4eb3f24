// What the backend needs of the X11 window system beyond the toolkit: the frame a window
// manager will draw, and windows that other clients destroy.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>

#include <cstdint>
#include <set>

class QWidget;

namespace torvimo {

// The frame the window manager will draw around a window not shown yet, in the window's
// logical pixels, asked for with _NET_REQUEST_FRAME_EXTENTS and awaited briefly. None off
// X11, without a window manager that answers such requests, or when it does not answer in
// time.
QMargins ExpectedFrame(QWidget &window);

// While it exists, a window manager's offer of the focus to any other window of the
// program (WM_TAKE_FOCUS, sent to windows that do not take the focus themselves) goes to
// the target window instead, as the toolkit does for its own modal windows. Nothing off X11.
class FocusRelay : public QAbstractNativeEventFilter
{
public:
    explicit FocusRelay(QWidget &target);
    ~FocusRelay() override;
    FocusRelay(const FocusRelay &) = delete;
    FocusRelay &operator=(const FocusRelay &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QWidget &target_;
    std::uint32_t protocols_ = 0;
    std::uint32_t takeFocus_ = 0;
};

// Any X client may destroy any window. A top-level window of the program destroyed that
// way is closed as if its user had closed it, and the errors that the toolkit's later
// requests on that window bring are dropped.
class DestroyedWindows : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::set<std::uint32_t> destroyed_;
};

} // namespace torvimo
