// The module lies beside the program in the build tree, and in the library folder when
// installed (ENVTUNE_MODULE_DIR, relative to the program's folder).
#include "frontend/sdl/sdl_loader.h"

#include <filesystem>
#include <system_error>

#include "frontend/sdl/sdl_module.h"
#include "os/file.h"
#include "os/module.h"
#include "os/process.h"

#ifndef ENVTUNE_MODULE_DIR
#define ENVTUNE_MODULE_DIR "../lib/envtune"
#endif

namespace {

// An empty error is the only mark of success, so the two pointers may be called only after Usable
// has said yes.
struct Module {
    SdlProbeFn probe = nullptr;
    SdlOpenFn open = nullptr;
    std::string error;   // why it did not load
};

// Loaded once and never unloaded: the window's code runs until the program ends.
const Module& LoadedModule()
{
    static const Module module = [] {
        Module m;
        const std::string self = os::ProgramPath();
        const bool unknown = self.empty();
        std::filesystem::path dir = std::filesystem::path(self).parent_path();
        // The program's own folder comes first, so a module there wins over the installed one. For
        // a program in /usr/bin the default second place is /usr/bin/../lib/envtune.
        std::filesystem::path places[] = {dir / kSdlModuleFile, dir / ENVTUNE_MODULE_DIR / kSdlModuleFile};
        for (const std::filesystem::path& path : places) {
            os::FileInfo info;
            // A place without the file is passed over, and with the program's path unknown both
            // are, which leads to the message below the loop.
            if (unknown || os::PathInfo(path.string(), true, &info) != 0)
                continue;
            void* handle = os::LoadModule(path.string(), &m.error);
            // A module that is there but does not load ends the search; the second place is not
            // tried in its stead.
            if (!handle)
                return m;
            m.probe = reinterpret_cast<SdlProbeFn>(os::ModuleSymbol(handle, kSdlProbeSymbol));
            m.open = reinterpret_cast<SdlOpenFn>(os::ModuleSymbol(handle, kSdlOpenSymbol));
            if (!m.probe || !m.open)
                m.error = path.string() + " is not the window module of this program";
            return m;
        }
        // Normalising is for the reader: /usr/bin/../lib/envtune is shown as /usr/lib/envtune.
        m.error = std::string(kSdlModuleFile) + " is not installed (looked in " + places[0].parent_path().string() +
                  " and " + places[1].parent_path().lexically_normal().string() + ")";
        return m;
    }();
    return module;
}

bool Usable(const Module& m) { return m.error.empty(); }

// Asked once: the probe starts SDL's video, which then stays up for the window.
const std::string& ProbeFailure(const Settings& settings)
{
    static const std::string why = [&settings] {
        std::string reason;
        // The order matters: without a display the module is not loaded, and probe is not called
        // through a null pointer. Both cases give an empty string too, so empty means success only
        // to a caller that has checked them first. The first call's settings decide the answer for
        // the whole run.
        if (!SdlDisplayNamed(settings) || !Usable(LoadedModule()) || LoadedModule().probe(&settings, &reason))
            return std::string();
        return reason.empty() ? std::string("SDL gives no reason") : reason;
    }();
    return why;
}

}  // namespace

bool SdlWindowAvailable(const Settings& settings)
{
    // The display is checked first, so a run without one never loads the module.
    return SdlDisplayNamed(settings) && Usable(LoadedModule()) && ProbeFailure(settings).empty();
}

std::string SdlDisplayName(const Settings& settings)
{
    std::string names;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = settings.Environment(variable); value && *value)
            names += (names.empty() ? "" : " or ") + std::string(value);
    if (names.empty())
        if (const char* driver = settings.Environment("SDL_VIDEODRIVER"); driver && *driver)
            names = std::string("of SDL_VIDEODRIVER=") + driver;
    return names;
}

std::string SdlWindowUnavailable(const Settings& settings)
{
    // Tests in the same order as SdlWindowAvailable, so the message names the first condition that
    // failed.
    if (!SdlDisplayNamed(settings))
        return "front end 'sdl' has no display (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER)";
    if (!Usable(LoadedModule()))
        return "front end 'sdl' cannot be loaded: " + LoadedModule().error;
    return "cannot open display " + SdlDisplayName(settings) + ": " + ProbeFailure(settings);
}

std::string SdlWindowFailure(const Settings& settings)
{
    return Usable(LoadedModule()) ? ProbeFailure(settings) : LoadedModule().error;
}

// Does not ask for the probe: the module's open starts SDL's video itself when it is not yet up.
// The raw pointer it returns is owned by the caller and is wrapped again here; a null one stays
// null.
std::unique_ptr<KeySource> OpenSdlWindow(Machine& machine, std::string* error)
{
    const Module& m = LoadedModule();
    if (!Usable(m)) {
        *error = "cannot open the window: " + m.error;
        return nullptr;
    }
    return std::unique_ptr<KeySource>(m.open(&machine, error));
}
