// Asks an X11 window to close as a window manager's close button does (WM_DELETE_WINDOW);
// the tests' X server runs no window manager, and xdotool's windowclose destroys the window
// instead of asking.
#pragma once
#include <string>

// False when the display or libX11 cannot be reached.
bool AskWindowToClose(const std::string& display, unsigned long window);
