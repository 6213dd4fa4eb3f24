#include "qt_x11.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace torvimo {

namespace {

namespace frame {
// How long a window manager may take to tell the frame it will draw, and how often to look.
constexpr auto Wait = std::chrono::milliseconds(200);
constexpr auto Poll = std::chrono::milliseconds(5);
} // namespace frame

struct Free
{
    void operator()(void *reply) const { std::free(reply); }
};

template <class Reply> using Owned = std::unique_ptr<Reply, Free>;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of a window's property; empty when it has none of that type.
std::vector<std::uint32_t> values(xcb_connection_t *connection, xcb_window_t window,
                                  xcb_atom_t property, xcb_atom_t type)
{
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t rootOf(xcb_connection_t *connection, xcb_window_t window)
{
    const Owned<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
}

} // namespace

QMargins ExpectedFrame(QWidget &window)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = rootOf(connection, id);
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    const auto supported =
        values(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (root == XCB_WINDOW_NONE || std::ranges::find(supported, request) == supported.end())
        return {};

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);

    const auto end = std::chrono::steady_clock::now() + frame::Wait;
    while (std::chrono::steady_clock::now() < end) {
        // Left, right, top, bottom, in device pixels.
        const auto edges = values(connection, id, extents, XCB_ATOM_CARDINAL);
        if (edges.size() == 4) {
            const qreal ratio = window.devicePixelRatioF();
            // Rounded up, so that a window placed by them never puts its frame off-screen.
            const auto logical = [ratio](std::uint32_t edge) {
                return static_cast<int>(std::ceil(edge / ratio));
            };
            return {logical(edges[0]), logical(edges[2]), logical(edges[1]), logical(edges[3])};
        }
        std::this_thread::sleep_for(frame::Poll);
    }
    return {};
}

FocusRelay::FocusRelay(QWidget &target)
    : target_(target)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    protocols_ = atom(connection, "WM_PROTOCOLS");
    takeFocus_ = atom(connection, "WM_TAKE_FOCUS");
    qApp->installNativeEventFilter(this);
}

FocusRelay::~FocusRelay()
{
    if (protocols_)
        qApp->removeNativeEventFilter(this);
}

bool FocusRelay::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    if (client->type != protocols_ || client->data.data32[0] != takeFocus_ ||
        client->window == target_.internalWinId())
        return false;
    // After the toolkit has taken the message's time, which the request for the focus uses.
    QTimer::singleShot(0, &target_, [this] {
        target_.raise();
        target_.activateWindow();
    });
    return false;
}

bool DestroyedWindows::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const int kind = event->response_type & ~0x80;
    if (kind == 0) {
        const auto *error = static_cast<const xcb_generic_error_t *>(message);
        return destroyed_.contains(error->resource_id);
    }
    if (kind != XCB_DESTROY_NOTIFY)
        return false;
    // Only the news about a window itself counts: a window of an earlier client can have
    // borne the same id, and its end is also told to those who watch the root window. A
    // window the toolkit destroyed itself no longer belongs to any of its widgets.
    const auto *notify = static_cast<const xcb_destroy_notify_event_t *>(message);
    if (notify->event != notify->window)
        return false;
    const xcb_window_t gone = notify->window;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->internalWinId() == gone) {
            destroyed_.insert(gone);
            QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
        }
    }
    return false;
}

} // namespace torvimo
