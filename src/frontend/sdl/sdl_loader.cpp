// The module lies beside the program in the build tree, and in the library folder when
// installed (ENVTUNE_MODULE_DIR, relative to the program's folder).
#include "frontend/sdl/sdl_loader.h"

#include <cstdlib>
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

// The error text decides whether the module counts as loaded: Usable looks at nothing else, so a
// path that fails has to leave a message here.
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
        // Without the program's path both places are skipped, because they would then be relative
        // and looked up from the current folder.
        const bool unknown = self.empty();
        std::filesystem::path dir = std::filesystem::path(self).parent_path();
        std::filesystem::path places[] = {dir / kSdlModuleFile, dir / ENVTUNE_MODULE_DIR / kSdlModuleFile};
        for (const std::filesystem::path& path : places) {
            os::FileInfo info;
            if (unknown || os::PathInfo(path.string(), true, &info) != 0)
                continue;
            // The first file found settles the search: if it does not load, the second place is
            // not tried.
            void* handle = os::LoadModule(path.string(), &m.error);
            if (!handle)
                return m;
            m.probe = reinterpret_cast<SdlProbeFn>(os::ModuleSymbol(handle, kSdlProbeSymbol));
            m.open = reinterpret_cast<SdlOpenFn>(os::ModuleSymbol(handle, kSdlOpenSymbol));
            if (!m.probe || !m.open)
                m.error = path.string() + " is not the window module of this program";
            return m;
        }
        m.error = std::string(kSdlModuleFile) + " is not installed (looked in " + places[0].parent_path().string() +
                  " and " + places[1].parent_path().lexically_normal().string() + ")";
        return m;
    }();
    return module;
}

bool Usable(const Module& m) { return m.error.empty(); }

// Asked once: the probe starts SDL's video, which then stays up for the window.
const std::string& ProbeFailure()
{
    static const std::string why = [] {
        std::string reason;
        // The result is also empty when no display is named or the module is unusable, so callers
        // that need to tell these apart test them separately.
        if (!SdlDisplayNamed() || !Usable(LoadedModule()) || LoadedModule().probe(&reason))
            return std::string();
        return reason.empty() ? std::string("SDL gives no reason") : reason;
    }();
    return why;
}

}  // namespace

bool SdlWindowAvailable()
{
    // ProbeFailure comes last, since its empty answer means a working display only once the first
    // two checks hold. With no display named, the module is not even loaded.
    return SdlDisplayNamed() && Usable(LoadedModule()) && ProbeFailure().empty();
}

std::string SdlDisplayName()
{
    std::string names;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(variable); value && *value)
            names += (names.empty() ? "" : " or ") + std::string(value);
    // The driver stands in only when neither display is named, worded to follow "cannot open
    // display": "of SDL_VIDEODRIVER=x11".
    if (names.empty())
        if (const char* driver = std::getenv("SDL_VIDEODRIVER"); driver && *driver)
            names = std::string("of SDL_VIDEODRIVER=") + driver;
    return names;
}

std::string SdlWindowUnavailable()
{
    // The checks run in the order of SdlWindowAvailable, so the message names the first one that
    // failed.
    if (!SdlDisplayNamed())
        return "front end 'sdl' has no display (DISPLAY, WAYLAND_DISPLAY or SDL_VIDEODRIVER)";
    if (!Usable(LoadedModule()))
        return "front end 'sdl' cannot be loaded: " + LoadedModule().error;
    return "cannot open display " + SdlDisplayName() + ": " + ProbeFailure();
}

std::string SdlWindowFailure()
{
    return Usable(LoadedModule()) ? ProbeFailure() : LoadedModule().error;
}

std::unique_ptr<KeySource> OpenSdlWindow(Machine& machine, std::string* error)
{
    const Module& m = LoadedModule();
    if (!Usable(m)) {
        *error = "cannot open the window: " + m.error;
        return nullptr;
    }
    // The module gives up ownership of a raw pointer and this takes it over; null passes through,
    // with the module's message in error.
    return std::unique_ptr<KeySource>(m.open(&machine, error));
}
