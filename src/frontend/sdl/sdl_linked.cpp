// The window linked into the program (Windows, where a module cannot take the program's own
// functions): the same three answers as the loader's, with SDL2.dll beside the program.
#include "frontend/sdl/sdl_frontend.h"
#include "frontend/sdl/sdl_loader.h"
#include "frontend/sdl/sdl_module.h"

bool SdlWindowAvailable()
{
    static const bool available = SdlDisplayAvailable();
    return available;
}

std::string SdlWindowUnavailable() { return "front end 'sdl' cannot open a window on this desktop"; }

std::unique_ptr<KeySource> OpenSdlWindow(Machine& machine, std::string* error)
{
    return MakeSdlFrontend(machine, error);
}
