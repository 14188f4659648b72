// What a terminal too small for the picture shows in its place.
#pragma once
#include <string>

// Appends the message, centred in a terminal of cols x rows, each line cut to fit.
void AppendTooSmall(std::string* out, int cols, int rows);
