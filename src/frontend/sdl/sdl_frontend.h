// The window front end: the palmtop's screen in an SDL window, its keyboard from the window's.
#pragma once
#include <memory>
#include <string>

#include "machine/devices/keyboard.h"

class Machine;
class Settings;

// True when SDL can open a window here (an X11 or Wayland display, or a driver asked for);
// SDL's video then stays started, and the window takes it over. Else false with SDL's reason.
bool SdlDisplayAvailable(const Settings& settings, std::string* why);

// Opens the window and hands back the key source to install in the machine's keyboard; null
// with a message (no "envtune: " prefix) when the window or its settings cannot be used.
std::unique_ptr<KeySource> MakeSdlFrontend(Machine& machine, std::string* error);
