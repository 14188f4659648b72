// The window front end, loaded from its module beside the program only when a window is
// wanted, so that a run without one never loads SDL and the libraries it brings.
#pragma once
#include <memory>
#include <string>

#include "machine/devices/keyboard.h"

class Machine;

// True when a display is named, the module loads and SDL sees the display; SDL's video stays
// started for the window. Asked again, it answers the same without starting anything.
bool SdlWindowAvailable();

// Why SdlWindowAvailable said no, as the line for a window asked for by name.
std::string SdlWindowUnavailable();

// The window's key source, installed in the machine's keyboard; null with a message.
std::unique_ptr<KeySource> OpenSdlWindow(Machine& machine, std::string* error);
