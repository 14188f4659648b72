// What a terminal too small for the picture shows in its place.
#pragma once
#include <string>

#include "frontend/tty/braille.h"

// Appends the message, centred in a terminal of cols x rows, each line cut to fit; the picture
// needs needCols x needRows (the braille picture's size by default).
void AppendTooSmall(std::string* out, int cols, int rows, int needCols = kBrailleCols, int needRows = kBrailleRows);
