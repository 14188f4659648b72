// The palmtop's screen as real pixels in a terminal that takes images: sixel or the kitty
// graphics protocol, each screen pixel a square block of whole terminal pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/palette.h"

enum class TtyGraphics { Braille, Sixel, Kitty };

// Where the picture lies, in the terminal's pixels.
struct PixelLayout {
    int cellW = 0, cellH = 0;   // one character cell
    int x0 = 0, y0 = 0;         // the picture's top-left pixel
    int scale = 0;              // terminal pixels a screen pixel is wide and tall; 0: does not fit
    int usableH = 0;            // the pixel rows above the last text row, which no image may reach
};

// The largest whole scale at which the picture fits cols x rows cells, centred, with the last
// row left free (an image that reaches it scrolls the screen); max* limit the image's size
// where the terminal gives one (0 for none).
PixelLayout FitPixels(int cols, int rows, int cellW, int cellH, int maxW, int maxH);
// The size of the whole picture's sixel image, from the cell corner left of and above it.
int SixelImageWidth(const PixelLayout& l);
int SixelImageHeight(const PixelLayout& l);

// Why the picture does not fit, in pixels, and what would do.
struct PixelShortfall {
    bool window = true;        // the window is too small; else the terminal's largest image is
    int needW = 0, needH = 0;  // the smallest window (or image) that holds the picture
    int haveW = 0, haveH = 0;  // the window's text area (or the largest image)
};
PixelShortfall ShortfallOf(int cols, int rows, int cellW, int cellH, int maxW, int maxH);

// The colour of terminal pixel (x, y): 0 glass, 1 ink, 2 the surround left of and above the
// picture (padding to a cell's edge).
int PixelColour(const uint8_t* bits, const PixelLayout& l, int x, int y);

// One sixel image of the terminal pixel rows [top, bottom), from the left edge of the cell
// that holds the picture's left edge to its right edge; the cursor must stand in that cell.
void AppendSixel(std::string* out, const uint8_t* bits, const PixelLayout& l, const Palette& p, int top,
                 int bottom);

// The terminal pixel rows [top, bottom) of a sixel update that starts at a cell's corner and
// covers at least the rows asked for: a whole number of six-pixel bands (konsole paints whole
// bands past an image's height), below the last text row, so the rows added are the real
// picture or the surround beside it.
void SixelRows(const PixelLayout& l, int* top, int* bottom);

// The kitty picture is a stack of images, one a row of cells, each redrawn whole: a terminal
// may keep only the last image placed from a cell (konsole), so no two start in one.
// Places (or replaces) the images of the picture's parts in the cell rows, moving the cursor
// to each first.
void AppendKittyBands(std::string* out, const uint8_t* bits, const PixelLayout& l, const Palette& p,
                      const std::vector<int>& cellRows, bool replace);
// Removes every image on the screen, as a new layout starts.
void AppendKittyClear(std::string* out);
// kitty refuses an image wider or taller than this.
constexpr int kKittyLargestImage = 10000;

// What the terminal shows, so that an update sends only the parts that changed.
class PixelCanvas {
public:
    PixelCanvas(TtyGraphics kind, const Palette& palette) : kind_(kind), palette_(palette) {}
    void Invalidate() { valid_ = false; }
    // Appends what brings the terminal to the picture; nothing when nothing changed.
    void Update(const uint8_t* bits, const PixelLayout& l, std::string* out);

private:
    void UpdateSixel(const uint8_t* bits, const PixelLayout& l, const std::vector<bool>& changed, std::string* out);
    void UpdateKitty(const uint8_t* bits, const PixelLayout& l, const std::vector<bool>& changed, std::string* out);

    TtyGraphics kind_;
    Palette palette_;
    std::vector<uint8_t> shown_;
    bool valid_ = false;
    size_t largest_ = 0;   // the most bytes an update has taken
};
