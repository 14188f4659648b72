// The window linked into the program (Windows, where a module cannot take the program's own
// functions): the loader's answers, with SDL2.dll beside the program and the system's desktop
// always there to open on. SDL2.dll is a delayed import, loaded at the first call into it, so
// it is loaded here first: a delayed import that cannot load would end the program.
#include <filesystem>

#include "frontend/sdl/sdl_frontend.h"
#include "frontend/sdl/sdl_loader.h"
#include "machine/settings/settings.h"
#include "os/module.h"
#include "os/process.h"

namespace {
// Why SDL2.dll does not load from beside the program; empty once it is loaded.
const std::string& LibraryFailure()
{
    static const std::string why = [] {
        std::string error;
        const std::string self = os::ProgramPath();
        const std::string dll = self.empty() ? std::string("SDL2.dll")
                                             : (std::filesystem::path(self).parent_path() / "SDL2.dll").string();
        return os::LoadModule(dll, &error) ? std::string() : error;
    }();
    return why;
}

// Asked once: the probe starts SDL's video, which then stays up for the window.
const std::string& ProbeFailure(const Settings& settings)
{
    static const std::string why = [&settings] {
        std::string reason;
        if (!LibraryFailure().empty() || SdlDisplayAvailable(settings, &reason))
            return std::string();
        return reason.empty() ? std::string("SDL gives no reason") : reason;
    }();
    return why;
}
}  // namespace

bool SdlWindowAvailable(const Settings& settings) { return LibraryFailure().empty() && ProbeFailure(settings).empty(); }

std::string SdlDisplayName(const Settings&) { return "(the desktop)"; }

std::string SdlWindowUnavailable(const Settings& settings)
{
    if (!LibraryFailure().empty())
        return "front end 'sdl' cannot be loaded: " + LibraryFailure();
    return "cannot open a window on the desktop: " + ProbeFailure(settings);
}

std::string SdlWindowFailure(const Settings& settings)
{
    return LibraryFailure().empty() ? ProbeFailure(settings) : LibraryFailure();
}

std::unique_ptr<KeySource> OpenSdlWindow(Machine& machine, std::string* error)
{
    if (!LibraryFailure().empty()) {
        *error = "cannot open the window: " + LibraryFailure();
        return nullptr;
    }
    return MakeSdlFrontend(machine, error);
}
