#include "platform/window/FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

namespace {

// A window manager answers within a few milliseconds; one that never does costs no more than this.
constexpr auto kAnswerWait = std::chrono::milliseconds(100);

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }  // NOLINT(cppcoreguidelines-no-malloc): xcb's replies
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_intern_atom_cookie_t AskForAtom(xcb_connection_t* connection, std::string_view name)
{
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
}

xcb_atom_t Atom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Whether the root's _NET_SUPPORTED list names atom: a window manager runs and answers the request.
bool Supported(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t supported, xcb_atom_t atom)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, atom) != atoms + count;
}

// The extents in the window's own (device-independent) pixels; X gives them in the screen's.
std::optional<TMargins> ReadExtents(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents, qreal scale)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // left, right, top, bottom; a frame wider than a screen is no answer
    if (std::any_of(value, value + 4, [](std::uint32_t side) { return side > 4096; }))
        return std::nullopt;
    const auto logical = [scale](std::uint32_t side) { return qRound(side / scale); };
    return TMargins{logical(value[0]), logical(value[2]), logical(value[1]), logical(value[3])};
}

}  // namespace

std::optional<TMargins> FrameExtentsBeforeMap(QWidget& window)
{
    auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 == nullptr ? nullptr : x11->connection();
    if (connection == nullptr)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window.winId());  // makes the native window, still unmapped
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr)
        return std::nullopt;
    const auto supportedCookie = AskForAtom(connection, "_NET_SUPPORTED");
    const auto requestCookie = AskForAtom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const auto extentsCookie = AskForAtom(connection, "_NET_FRAME_EXTENTS");
    const xcb_atom_t supported = Atom(connection, supportedCookie);
    const xcb_atom_t request = Atom(connection, requestCookie);
    const xcb_atom_t extents = Atom(connection, extentsCookie);
    if (extents == XCB_ATOM_NONE || !Supported(connection, screen->root, supported, request))
        return std::nullopt;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    // Qt's own thread reads the connection's events, so the answer is looked for rather than waited on.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    do {
        if (auto margins = ReadExtents(connection, id, extents, window.devicePixelRatioF()))
            return margins;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}
