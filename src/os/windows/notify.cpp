#include "os/notify.h"

// Windows has no freedesktop notification service; the installed program's Start-menu run
// shows its window, and what it wrote is named on standard error.
bool ShowDesktopNotice(const DesktopNotice&) { return false; }
