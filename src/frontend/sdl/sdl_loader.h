// The window front end, loaded from its module beside the program only when a window is
// wanted, so that a run without one never loads SDL and the libraries it brings.
#pragma once
#include <memory>
#include <string>

#include "machine/devices/keyboard.h"

class Machine;
class Settings;

// True when a display is named, the module loads and SDL sees the display; SDL's video stays
// started for the window. Asked again, it answers the same without starting anything.
bool SdlWindowAvailable(const Settings& settings);

// Why SdlWindowAvailable said no, as the line for a window asked for by name: no display named,
// the module not loading, or "cannot open display :99: <SDL's reason>".
std::string SdlWindowUnavailable(const Settings& settings);

// The display that a window would open on, as named (":0", "wayland-0 or :0"); empty when none.
std::string SdlDisplayName(const Settings& settings);
// The reason alone, for the line of a window that was not asked for: the module's or SDL's.
std::string SdlWindowFailure(const Settings& settings);

// The window's key source, installed in the machine's keyboard; null with a message.
std::unique_ptr<KeySource> OpenSdlWindow(Machine& machine, std::string* error);
