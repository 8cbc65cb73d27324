// Listens on the root window of the X display in DISPLAY as a desktop's launch feedback does, and
// prints one line per event it sees, in the order the server delivered them:
//   listening                       selected, ready for the program to start
//   created 0xWID                   a window was made on the root (a top-level before its frame)
//   message TEXT                    a whole startup-notification message (_NET_STARTUP_INFO_BEGIN and
//                                   the _NET_STARTUP_INFO pieces after it, up to the closing nul)
// It runs until the display goes away or it is ended.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace

int main()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "startup-listener: cannot open the display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");

    // Startup messages are sent to the root with the property-change mask; new top-levels are
    // reported to those who watch the root's substructure.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const xcb_void_cookie_t selected = xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask);
    if (xcb_generic_error_t* error = xcb_request_check(connection, selected)) {
        std::fprintf(stderr, "startup-listener: cannot watch the root window (error %d)\n", error->error_code);
        std::free(error);
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);

    // A message comes in pieces of 20 bytes, each sender's pieces in order; the window in the event
    // tells the senders apart.
    std::map<xcb_window_t, std::string> pending;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const int type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            if (created->parent == root)
                std::printf("created 0x%x\n", created->window);
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->format == 8 && (message->type == begin || message->type == more)) {
                std::string& text = pending[message->window];
                if (message->type == begin)
                    text.clear();
                const char* piece = reinterpret_cast<const char*>(message->data.data8);
                const std::size_t length = strnlen(piece, sizeof message->data.data8);
                text.append(piece, length);
                if (length < sizeof message->data.data8) {
                    std::printf("message %s\n", text.c_str());
                    pending.erase(message->window);
                }
            }
        }
        std::fflush(stdout);
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
