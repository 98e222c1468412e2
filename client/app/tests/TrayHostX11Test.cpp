// The tray icon on a real X display: a tray host that starts after the
// client still gets the icon.
#include "client/app/TrayIcon.h"

#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace tray_host_x11_test {

namespace {

// A system tray host as desktops run one: owns the tray selection of the
// first screen, announces itself on the root window and records the windows
// that ask to dock.
class TrayHost {
public:
    TrayHost() : m_conn(xcb_connect(nullptr, nullptr)) {}
    ~TrayHost() { xcb_disconnect(m_conn); }

    bool start()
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

    // The windows that asked to dock so far.
    const std::vector<uint32_t>& dockRequests()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == m_opcode && message->data.data32[1] == 0) // REQUEST_DOCK
                    m_docked.push_back(message->data.data32[2]);
            }
            std::free(event);
        }
        return m_docked;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return value;
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_opcode = XCB_ATOM_NONE;
    std::vector<uint32_t> m_docked;
};

TEST(TrayHostX11Test, aTrayHostThatStartsAfterTheClientGetsTheIcon)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "a tray host runs already";
    TrayIcon tray(nullptr);
    tray.showWhenHosted();
    EXPECT_FALSE(tray.isVisible());

    TrayHost host;
    ASSERT_TRUE(host.start());
    // It is looked for again every few seconds.
    const int bound = 10 * TrayIcon::kHostPollMs;
    EXPECT_TRUE(QTest::qWaitFor([&] { return tray.isVisible(); }, bound));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.dockRequests().empty(); }, bound));
}

} // namespace

} // namespace tray_host_x11_test
