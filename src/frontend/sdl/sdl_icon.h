// The window's icon: the installed icon's picture, built into the program.
#pragma once

struct SDL_Surface;

// A new surface the caller frees, or null when it cannot be made (the window then goes without).
SDL_Surface* MakeWindowIcon();
