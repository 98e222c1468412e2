// The window manager's close request, sent as a window manager sends it.
#include "testing/gui/DesktopDriver.h"

#include <X11/Xlib.h>

namespace ovtest {

bool DesktopDriver::requestClose(const DesktopWindow& window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes the receiver read the data as longs, which is how the protocol atom and the
    // time are stored below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. True means only that it was sent.
    const bool sent = XSendEvent(display, window.id, False, NoEventMask, &event) != 0;
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

} // namespace ovtest
