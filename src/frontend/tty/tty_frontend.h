// The terminal view: the palmtop's screen drawn in braille characters, keys read raw from
// the terminal. For a machine without a display, such as a remote shell.
#pragma once
#include <memory>
#include <string>

#include "machine/keyboard.h"

class Machine;

// Takes over the terminal and hands back the key source to install in the machine's
// keyboard; null with a message (no "envtune: " prefix) when there is no terminal.
std::unique_ptr<KeySource> MakeTtyFrontend(Machine& machine, std::string* error);
