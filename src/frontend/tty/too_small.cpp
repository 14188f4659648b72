/*
 * Builds the text shown when the picture does not fit, as one string of escape sequences added to
 * the caller's buffer; nothing is written to the terminal here. Both entry points word their lines
 * most important first and pass them to one helper, which resets colours, clears the screen and
 * centres what fits. That order matters, because a short terminal loses lines from the end.
 */
#include "frontend/tty/too_small.h"

#include <string>
#include <vector>

#include "frontend/tty/braille.h"

namespace {

std::string Size(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// The first line says what is needed; where it is too long for the terminal, its short form,
// the one thing that must fit.
void AppendLines(std::string* out, int cols, int rows, std::vector<std::string> lines, const std::string& shortFirst)
{
    // With 640 x 200 pixels needed, the image message's first line has 31 characters, so 30
    // columns get "needs 640 x 200 px" instead. Bytes count as columns here, which holds while the
    // texts stay ASCII.
    if (static_cast<int>(lines[0].size()) > cols)
        lines[0] = shortFirst;
    *out += "\x1b[0m\x1b[2J";
    int shown = rows < static_cast<int>(lines.size()) ? rows : static_cast<int>(lines.size());
    // Five lines in 24 rows start at offset (24 - 5) / 2 = 9; with three rows only the first three
    // lines appear, from offset 0.
    int top = (rows - shown) / 2;
    for (int i = 0; i < shown; ++i) {
        std::string line = lines[i].substr(0, static_cast<size_t>(cols));
        // The line is already cut to cols, so the centring offset cannot go negative.
        AppendMoveTo(out, (cols - static_cast<int>(line.size())) / 2, top + i);
        *out += line;
    }
}

}  // namespace

void AppendTooSmall(std::string* out, int cols, int rows)
{
    const std::string need = Size(kBrailleCols, kBrailleRows);
    AppendLines(out, cols, rows,
                {"Envtune needs " + need + " characters,", "this terminal has " + Size(cols, rows) + ".",
                 "Make the font smaller or zoom out", "(often Ctrl+minus), or enlarge the window.",
                 "Where the terminal shows images: --tty-graphics sixel or kitty."},
                "needs " + need);
}

// Here cols and rows only place the text; the sizes it quotes come from s.
void AppendTooSmallForImages(std::string* out, int cols, int rows, const PixelShortfall& s)
{
    const std::string need = Size(s.needW, s.needH);
    if (s.window)
        AppendLines(out, cols, rows,
                    {"Envtune needs " + need + " pixels,", "this window has " + Size(s.haveW, s.haveH) + ".",
                     "Enlarge the window:", "a smaller font gives no more pixels."},
                    "needs " + need + " px");
    else
        AppendLines(out, cols, rows,
                    {"Envtune needs images of " + need + " pixels,",
                     "this terminal takes " + Size(s.haveW, s.haveH) + " at most.",
                     "Enlarge the window, or raise the limit", "(xterm: its maxGraphicSize resource)."},
                    "needs " + need + " px");
}
