/*
 * Builds the message that a window manager sends when the close button of a window's frame is
 * pressed (WM_PROTOCOLS carrying WM_DELETE_WINDOW) and sends it straight to the window over its
 * own display connection, which the unique_ptr closes on every return.
 */
#include "tests/e2e/support/CloseRequest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

namespace e2e {

bool send_close_request(const std::string& display_name, const std::string& window_id) {
    // The id is read as a decimal number; text that does not parse gives 0, which is refused.
    const ::Window window = std::strtoul(window_id.c_str(), nullptr, 10);
    if (window == 0) return false;
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(display_name.c_str()), XCloseDisplay);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
    // Flushes the event to the server before the connection is closed.
    XSync(display.get(), False);
    return sent;
}

}  // namespace e2e
