// The window front end's entry points in its module.
#include <memory>

#include "frontend/sdl/sdl_frontend.h"
#include "frontend/sdl/sdl_module.h"

extern "C" {

bool EnvtuneSdlProbe(const Settings* settings, std::string* why) { return SdlDisplayAvailable(*settings, why); }

KeySource* EnvtuneSdlOpen(Machine* machine, std::string* error) { return MakeSdlFrontend(*machine, error).release(); }
}
