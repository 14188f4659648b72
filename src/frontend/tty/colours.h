// The palette's colours as a terminal takes them in its character cells.
#pragma once
#include <string>

#include "frontend/palette.h"
#include "frontend/tty/tty_settings.h"

// The nearest of the 256-colour terminal's colour cube and grey ramp (16 to 255; the first 16
// are whatever the user set, so they are never chosen).
int Nearest256(Rgb c);

// "ESC [ 38;... m" (foreground) or "ESC [ 48;... m" (background) for the colour; nothing for
// a terminal whose own colours are kept.
void AppendSgrColour(std::string* out, bool background, Rgb c, TtyColours colours);
