/*
 * Takes the place of a desktop's tray on the X display over a raw xcb connection of its own.
 * start() claims the tray selection and announces the new owner on the root window, which tells
 * waiting programs to send their dock requests. dockRequests() then collects what has arrived.
 * start() has to come first, because it interns the opcode atom that the requests are recognised
 * by.
 */
#include "testing/gui/TrayHost.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace ovtest {

TrayHost::TrayHost() : m_conn(xcb_connect(nullptr, nullptr)) {}

TrayHost::~TrayHost()
{
    xcb_disconnect(m_conn);
}

bool TrayHost::start()
{
    if (xcb_connection_has_error(m_conn))
        return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    m_selection = atom("_NET_SYSTEM_TRAY_S0");
    m_opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
    m_window = xcb_generate_id(m_conn);
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(m_conn, m_window, m_selection, XCB_CURRENT_TIME);

    xcb_client_message_event_t manager;
    std::memset(&manager, 0, sizeof manager);
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom("MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = m_selection;
    manager.data.data32[2] = m_window;
    xcb_send_event(m_conn, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&manager));
    return xcb_flush(m_conn) > 0;
}

// Never blocks: it drains the events that have already arrived, so a test calls it again until the
// window it expects turns up. The list grows over all calls.
const std::vector<uint32_t>& TrayHost::dockRequests()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
        // The top bit marks events sent by another client, so a sent client message, 33, arrives
        // as 161 and the mask brings it back to 33.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type == m_opcode && message->data.data32[1] == 0) // REQUEST_DOCK
                m_docked.push_back(message->data.data32[2]);
        }
        std::free(event);
    }
    return m_docked;
}

uint32_t TrayHost::atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr);
    const uint32_t value = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

} // namespace ovtest
