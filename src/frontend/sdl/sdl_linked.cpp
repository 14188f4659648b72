// The window linked into the program (Windows, where a module cannot take the program's own
// functions): the same three answers as the loader's, with SDL2.dll beside the program.
#include <SDL.h>

#include "frontend/sdl/sdl_frontend.h"
#include "frontend/sdl/sdl_loader.h"
#include "frontend/sdl/sdl_module.h"
#include "os/streams.h"

bool SdlWindowAvailable()
{
    static const bool available = SdlDisplayAvailable();
    return available;
}

std::string SdlWindowUnavailable()
{
    const char* reason = SDL_GetError();
    return std::string("front end 'sdl' cannot open a window on this desktop") + (reason && *reason ? ": " : "") +
           (reason ? reason : "");
}

std::unique_ptr<KeySource> OpenSdlWindow(Machine& machine, std::string* error)
{
    std::unique_ptr<KeySource> window = MakeSdlFrontend(machine, error);
    if (window)
        os::LeaveOwnConsole();
    return window;
}
