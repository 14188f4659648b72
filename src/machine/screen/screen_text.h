// The screen's text beside its pixels: each string the graphics service drew, where it lies and
// how it was drawn, dropped cell by cell where later drawing covers it. A front end reads it in
// reading order, with the place that has the focus, for those who cannot see the picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScreenRect {
    int x1, y1, x2, y2;   // inclusive

    bool Meets(const ScreenRect& o) const { return x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2; }
    bool Holds(const ScreenRect& o) const { return x1 <= o.x1 && o.x2 <= x2 && y1 <= o.y1 && o.y2 <= y2; }
};

struct ScreenString {
    int x, y1, y2;         // the first cell's left column and the rows the cells span
    int cellWidth;
    std::string text;      // code page 437, the cells that show
    bool inverse = false;  // light on dark: drawn over ink, as a focused button's face
    bool framed = false;   // an outline drawn closely round it just before, as a button's
    bool asDefault = false;  // a frame three outlines thick, as the default button's
    bool selected = false; // light on an ink bar from its top left on, as a focused list's row
    bool partial = false;  // what a box or an image left of it: a fragment, not what was said
    uint64_t order = 0;    // when it was drawn: the latest focus shown is the focus

    int X2() const { return x + static_cast<int>(text.size()) * cellWidth - 1; }
    ScreenRect Rect() const { return {x, y1, X2(), y2}; }
};

class ScreenText {
public:
    // Hooks of the framebuffer, each with the rectangle it changed on the screen.
    void Clear();
    void Drew(int x, int y1, int y2, int cellWidth, const std::string& text, bool inverse);
    void Covered(const ScreenRect& r, bool ink);   // painted over: what lay there is gone
    void Inverted(const ScreenRect& r);   // inverted over what is there: a selection, a cursor
    void Outlined(const ScreenRect& r);
    void Moved(const ScreenRect& r, int dy);   // rows moved within r; what leaves r is gone
    void Saved(const ScreenRect& r, uint64_t imageHash);
    void Put(const ScreenRect& r, uint64_t imageHash);

    const std::vector<ScreenString>& Strings() const { return strings_; }
    // The strings line by line, top to bottom and left to right, each line's joined by spaces:
    // those drawn after `after` (an earlier Drawn()) within `within`, and the partial ones
    // unless left out.
    std::vector<std::string> Lines(uint64_t after = 0, bool partial = true,
                                   ScreenRect within = {0, 0, 1 << 15, 1 << 15}) const;
    uint64_t Drawn() const { return drawn_; }
    // Round what was drawn over strings, leaving parts of them, after `after`: a box over the
    // screen, as a question's. Empty (x1 > x2) when there was none.
    ScreenRect BoxSince(uint64_t after) const;
    // The latest focus shown: the field with the selection or the cursor and its label ("Page
    // Length 60"), the focused button or the selected row of a focused list; else the default
    // button; empty when nothing shows the focus.
    std::string Focus() const;

private:
    struct Mark {
        ScreenRect rect;
        uint64_t order;
    };
    struct Saving {
        ScreenRect rect;
        uint64_t hash;
        std::vector<ScreenString> strings;
        std::vector<Mark> marks;
    };
    void Cut(const ScreenRect& r, bool byBox);
    const ScreenString* LeftOf(const ScreenString& s) const;
    const ScreenString* FieldAt(const ScreenRect& mark) const;

    std::vector<ScreenString> strings_;
    std::vector<Mark> marks_;            // inversions over what was drawn, newest last
    std::vector<Mark> boxes_;            // what was drawn over strings, leaving parts of them
    std::vector<ScreenRect> outlines_;   // outlines since the last string: its frame
    std::vector<Saving> saved_;          // the strings under images saved, for their return
    ScreenRect inkBar_{-1, -1, -1, -1};  // the last box filled with ink
    uint64_t drawn_ = 0;
};
