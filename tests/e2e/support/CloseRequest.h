#pragma once
// The close button of a window's frame, as a window manager passes it on: no window manager runs
// on the journeys' display, so the journey asks the window to close itself.
#include <string>

namespace e2e {

// Sends the window (an X window id, as xdotool prints it) the window manager's request to close
// (WM_PROTOCOLS with WM_DELETE_WINDOW) on the display; false when it could not be sent.
bool send_close_request(const std::string& display, const std::string& window);

}  // namespace e2e
