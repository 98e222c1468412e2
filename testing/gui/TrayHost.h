#pragma once

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace ovtest {

// A system tray host as desktops run one, on the test's X display: owns the
// tray selection of the first screen, announces itself on the root window and
// records the windows that ask to dock. It shows no icon; programs that look
// for a tray find one.
class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool start();
    // The windows that asked to dock so far.
    const std::vector<uint32_t>& dockRequests();

private:
    uint32_t atom(const char* name);

    xcb_connection_t* m_conn;
    uint32_t m_window = 0;
    uint32_t m_selection = 0;
    uint32_t m_opcode = 0;
    std::vector<uint32_t> m_docked;
};

} // namespace ovtest
