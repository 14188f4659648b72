#include "frontend/tty/too_small.h"

#include <string>
#include <vector>

#include "frontend/tty/braille.h"

void AppendTooSmall(std::string* out, int cols, int rows, int needCols, int needRows)
{
    std::string need = std::to_string(needCols) + " x " + std::to_string(needRows);
    std::string first = "Envtune needs " + need + " characters,";
    if (static_cast<int>(first.size()) > cols)
        first = "needs " + need;   // the one thing that must fit
    const std::vector<std::string> lines = {
        first,
        "this terminal has " + std::to_string(cols) + " x " + std::to_string(rows) + ".",
        "Make the font smaller or zoom out",
        "(often Ctrl+minus), or enlarge the window.",
    };
    *out += "\x1b[0m\x1b[2J";
    int shown = rows < static_cast<int>(lines.size()) ? rows : static_cast<int>(lines.size());
    int top = (rows - shown) / 2;
    for (int i = 0; i < shown; ++i) {
        std::string line = lines[i].substr(0, static_cast<size_t>(cols));
        AppendMoveTo(out, (cols - static_cast<int>(line.size())) / 2, top + i);
        *out += line;
    }
}
