// The terminal view: the palmtop's screen drawn as sixel or kitty images where the terminal
// shows them, else in braille characters; keys and pastes read raw from the terminal. For a
// machine without a display, such as a remote shell.
#pragma once
#include <memory>
#include <string>

#include "machine/devices/keyboard.h"

class Machine;

// Takes over the terminal and hands back the key source to install in the machine's
// keyboard; null with a message (no "envtune: " prefix) when there is no terminal, a setting
// cannot be used, or the terminal cannot show the screen (the Linux console).
std::unique_ptr<KeySource> MakeTtyFrontend(Machine& machine, std::string* error);
