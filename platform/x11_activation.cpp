/*
 * Asks the X server, over the connection Qt already holds, to activate a window. The window's root
 * is looked up first, since both the window manager check and the activation message go to it. The
 * check then picks one of two requests, and a flush sends it. Neither request is waited for, so
 * true means it was sent, not that the focus moved.
 */
#include "x11_activation.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vendrel {

namespace {

// xcb allocates its replies with malloc, so they must be released with free, not delete.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name) {
    // The 0 is only_if_exists: an unknown name is created, so XCB_ATOM_NONE here means that the
    // request failed.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t *connection, xcb_window_t window) {
    const Reply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// A window manager that follows the EWMH announces itself on the root window.
bool WindowManagerRuns(xcb_connection_t *connection, xcb_window_t root) {
    const xcb_atom_t check = InternAtom(connection, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A property that is not set comes back with format 0 and no data, so the value is read only
    // after its format and length are checked.
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4 &&
           *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get())) !=
               XCB_WINDOW_NONE;
}

} // namespace

bool ActivateOnX11(QWidget *window) {
    // Other platforms may offer the X11 interface too (offscreen does, without a connection).
    if (window == nullptr || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr)
        return false;
    // winId() creates the native window if the widget has none yet.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = RootOf(connection, id);
    if (root == XCB_WINDOW_NONE)
        return false;

    if (WindowManagerRuns(connection, root)) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = id;
        request.type = InternAtom(connection, "_NET_ACTIVE_WINDOW");
        request.data.data32[0] = 2; // source: a tool acting for the user
        request.data.data32[1] = XCB_CURRENT_TIME;
        // The mask addresses the clients that manage the root's children, which is how the message
        // reaches the window manager.
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
    } else {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    // xcb buffers requests; without the flush this one could stay in the process.
    xcb_flush(connection);
    return true;
}

} // namespace vendrel
