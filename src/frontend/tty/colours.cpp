/*
 * Turns a palette colour into the SGR sequence for a terminal's colour mode, either its 24-bit
 * values or the index of the closest entry among the 256 colours.
 */
#include "frontend/tty/colours.h"

#include <cstdlib>

namespace {

constexpr int kCubeLevel[6] = {0, 95, 135, 175, 215, 255};

int Distance(Rgb a, int r, int g, int b)
{
    const int dr = a.r - r, dg = a.g - g, db = a.b - b;
    return dr * dr + dg * dg + db * db;
}

// On a tie the lower level stays: 115 lies 20 from both 95 and 135 and gives index 1.
int NearestLevel(uint8_t v)
{
    int best = 0;
    for (int i = 1; i < 6; ++i)
        if (std::abs(kCubeLevel[i] - v) < std::abs(kCubeLevel[best] - v))
            best = i;
    return best;
}

}  // namespace

int Nearest256(Rgb c)
{
    const int r = NearestLevel(c.r), g = NearestLevel(c.g), b = NearestLevel(c.b);
    int best = 16 + 36 * r + 6 * g + b;
    int bestDistance = Distance(c, kCubeLevel[r], kCubeLevel[g], kCubeLevel[b]);
    for (int i = 0; i < 24; ++i) {
        const int grey = 8 + 10 * i;
        const int d = Distance(c, grey, grey, grey);
        // The cube keeps a tie. For grey 128 it offers 102 at distance 147, but ramp step 12 is
        // exact, so 244 is returned.
        if (d < bestDistance) {
            best = 232 + i;
            bestDistance = d;
        }
    }
    return best;
}

void AppendSgrColour(std::string* out, bool background, Rgb c, TtyColours colours)
{
    if (colours == TtyColours::Own)
        return;
    *out += background ? "\x1b[48;" : "\x1b[38;";
    if (colours == TtyColours::Direct)
        *out += "2;" + std::to_string(c.r) + ";" + std::to_string(c.g) + ";" + std::to_string(c.b) + "m";
    else
        *out += "5;" + std::to_string(Nearest256(c)) + "m";
}
