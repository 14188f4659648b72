// What the program and the window module agree on: the module's file name and its two entry
// points, found by name when the window is wanted.
#pragma once
#include <string>

#include "machine/settings/settings.h"
#include "os/process.h"

class KeySource;
class Machine;

inline constexpr char kSdlModuleFile[] = "envtune-sdl.so";

// True when SDL can see a display here, leaving its video started for the window; else false
// with SDL's reason.
inline constexpr char kSdlProbeSymbol[] = "EnvtuneSdlProbe";
using SdlProbeFn = bool (*)(const Settings* settings, std::string* why);

// The window's key source, owned by the caller, or null with a message.
inline constexpr char kSdlOpenSymbol[] = "EnvtuneSdlOpen";
using SdlOpenFn = KeySource* (*)(Machine* machine, std::string* error);

// Without a display server SDL could take over the console's screen (KMS/DRM), which a user in
// a remote shell never wants; a driver named on purpose is respected.
inline bool SdlDisplayNamed(const Settings& settings)
{
    if (os::HasDesktop())
        return true;
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = settings.Environment(name); value && *value)
            return true;
    return false;
}
