// The window linked into the program (Windows, where a module cannot take the program's own
// functions): the loader's answers, with SDL2.dll beside the program and the system's desktop
// always there to open on.
#include "frontend/sdl/sdl_frontend.h"
#include "frontend/sdl/sdl_loader.h"
#include "os/streams.h"

namespace {
// Asked once: the probe starts SDL's video, which then stays up for the window.
const std::string& ProbeFailure()
{
    static const std::string why = [] {
        std::string reason;
        if (SdlDisplayAvailable(&reason))
            return std::string();
        return reason.empty() ? std::string("SDL gives no reason") : reason;
    }();
    return why;
}
}  // namespace

bool SdlWindowAvailable() { return ProbeFailure().empty(); }

std::string SdlDisplayName() { return "(the desktop)"; }

std::string SdlWindowUnavailable() { return "cannot open a window on the desktop: " + ProbeFailure(); }

std::string SdlWindowFailure() { return ProbeFailure(); }

std::unique_ptr<KeySource> OpenSdlWindow(Machine& machine, std::string* error)
{
    std::unique_ptr<KeySource> window = MakeSdlFrontend(machine, error);
    if (window)
        os::LeaveOwnConsole();
    return window;
}
