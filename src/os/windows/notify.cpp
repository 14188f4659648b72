#include "os/notify.h"

#include "os/windows/window_program.h"

// Windows has no freedesktop notification service. The window program, which has no console,
// offers in its closing message box to show the file in Explorer; the console program's lines
// are read where it runs.
bool ShowDesktopNotice(const DesktopNotice& notice)
{
    if (!os::windows::IsWindowProgram())
        return false;
    os::windows::OfferToShowFile(notice.showFile);
    return true;
}
