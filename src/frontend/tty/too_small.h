// What a terminal too small for the picture shows in its place.
#pragma once
#include <string>

#include "frontend/tty/pixels.h"

// Appends the braille message, centred in a terminal of cols x rows, each line cut to fit: the
// characters the picture needs and what gives them.
void AppendTooSmall(std::string* out, int cols, int rows);
// The same for images, in pixels: a smaller font gives no more of them, so only a larger
// window helps, or where the terminal's largest image is what falls short (sixel), raising it.
void AppendTooSmallForImages(std::string* out, int cols, int rows, const PixelShortfall& s);
