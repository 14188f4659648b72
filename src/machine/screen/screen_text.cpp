// The screen's text. The toolkit draws a label, a field's text or a button's caption with one
// text call, and frames, faces and selections with boxes around and over it; so the strings and
// how the boxes meet them are enough to tell what the screen says and where the focus is.
#include "machine/screen/screen_text.h"

#include <algorithm>

namespace {
// A few of each are all a screen has at once; the oldest go first.
constexpr size_t kMaxMarks = 16, kMaxOutlines = 8, kMaxSaved = 8;

template <typename T>
void PushCapped(std::vector<T>& v, T item, size_t cap)
{
    if (v.size() >= cap)
        v.erase(v.begin());
    v.push_back(std::move(item));
}

std::string Trimmed(const std::string& s)
{
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Close enough to be the string's own frame (a button's, a field's), not a window's.
bool Frames(const ScreenRect& frame, const ScreenRect& text)
{
    return frame.x1 < text.x1 && text.x2 < frame.x2 && frame.y1 < text.y1 && text.y2 < frame.y2 &&
           frame.y2 - frame.y1 + 1 <= 2 * (text.y2 - text.y1 + 1) + 8;
}

bool Inside(const ScreenRect& outer, const ScreenRect& inner)
{
    return outer.x1 < inner.x1 && inner.x2 < outer.x2 && outer.y1 < inner.y1 && inner.y2 < outer.y2;
}

bool SameRows(const ScreenString& s, const ScreenRect& r)
{
    const int middle = (r.y1 + r.y2) / 2;
    return s.y1 <= middle && middle <= s.y2;
}
}  // namespace

void ScreenText::Clear()
{
    strings_.clear();
    boxes_.clear();
    marks_.clear();
    outlines_.clear();
}

// A string's cells that the rectangle meets are gone; those either side of it stay.
void ScreenText::Cut(const ScreenRect& r, bool byBox)
{
    std::vector<ScreenString> kept;
    for (const ScreenString& s : strings_) {
        if (!s.Rect().Meets(r)) {
            kept.push_back(s);
            continue;
        }
        ScreenString piece = s;
        piece.text.clear();
        piece.partial = s.partial || byBox;
        bool left = false;
        for (size_t i = 0; i <= s.text.size(); ++i) {
            const int cx = s.x + static_cast<int>(i) * s.cellWidth;
            const bool gone = i == s.text.size() || (cx <= r.x2 && r.x1 <= cx + s.cellWidth - 1);
            if (!gone) {
                if (piece.text.empty())
                    piece.x = cx;
                piece.text += s.text[i];
            } else if (!piece.text.empty()) {
                kept.push_back(piece);
                piece.text.clear();
                left = true;
            }
        }
        if (left && byBox)
            PushCapped(boxes_, Mark{r, drawn_}, kMaxMarks);
    }
    strings_ = std::move(kept);
    std::erase_if(marks_, [&](const Mark& m) { return m.rect.Meets(r); });
}

void ScreenText::Drew(int x, int y1, int y2, int cellWidth, const std::string& text, bool inverse)
{
    ScreenString s{x, y1, y2, cellWidth, text, inverse};
    s.order = ++drawn_;
    s.selected = inverse && inkBar_.x1 == x && inkBar_.y1 == y1;
    const ScreenRect r = s.Rect();
    Cut(r, false);
    // Three outlines, each inside the one before on every side, make a default button's frame.
    int depth = 0;
    const ScreenRect* outer = nullptr;
    for (const ScreenRect& o : outlines_) {
        if (!Frames(o, r))
            continue;
        s.framed = true;
        if (!outer || Inside(*outer, o)) {
            ++depth;
            outer = &o;
        }
    }
    s.asDefault = depth >= 3;
    outlines_.clear();
    if (!Trimmed(text).empty())
        strings_.push_back(std::move(s));
}

void ScreenText::Covered(const ScreenRect& r, bool ink)
{
    Cut(r, true);
    if (ink)
        inkBar_ = r;
    std::erase_if(outlines_, [&](const ScreenRect& o) { return r.Holds(o); });
}

// Inverting the same rectangle again takes the mark back, as it does the pixels.
void ScreenText::Inverted(const ScreenRect& r)
{
    auto same = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) {
        return m.rect.x1 == r.x1 && m.rect.y1 == r.y1 && m.rect.x2 == r.x2 && m.rect.y2 == r.y2;
    });
    if (same != marks_.end())
        marks_.erase(same);
    else
        PushCapped(marks_, Mark{r, ++drawn_}, kMaxMarks);
}

void ScreenText::Outlined(const ScreenRect& r) { PushCapped(outlines_, r, kMaxOutlines); }

void ScreenText::Moved(const ScreenRect& r, int dy)
{
    std::vector<ScreenString> moving;
    for (const ScreenString& s : strings_)
        if (r.Holds(s.Rect()))
            moving.push_back(s);
    Cut(r, true);
    for (ScreenString& s : moving) {
        s.y1 += dy;
        s.y2 += dy;
        if (r.Holds(s.Rect()))
            strings_.push_back(std::move(s));
    }
}

// A window's return puts back the screen that was under it, and with it the strings, also
// those the window's edge ran through (a dialog's title just above it).
void ScreenText::Saved(const ScreenRect& r, uint64_t imageHash)
{
    Saving saving{r, imageHash, {}, {}};
    for (const ScreenString& s : strings_)
        if (r.Meets(s.Rect()))
            saving.strings.push_back(s);
    for (const Mark& m : marks_)
        if (r.Holds(m.rect))
            saving.marks.push_back(m);
    std::erase_if(saved_, [&](const Saving& old) { return old.hash == imageHash; });
    PushCapped(saved_, std::move(saving), kMaxSaved);
}

void ScreenText::Put(const ScreenRect& r, uint64_t imageHash)
{
    Covered(r, false);
    for (const Saving& saving : saved_) {
        if (saving.hash != imageHash || saving.rect.x2 - saving.rect.x1 != r.x2 - r.x1 ||
            saving.rect.y2 - saving.rect.y1 != r.y2 - r.y1)
            continue;
        const int dx = r.x1 - saving.rect.x1, dy = r.y1 - saving.rect.y1;
        for (ScreenString s : saving.strings) {
            // Put back where it was, a string's part outside the image is as it was too; put
            // elsewhere, only what lay wholly inside comes along.
            if ((dx || dy) && !saving.rect.Holds(s.Rect()))
                continue;
            s.x += dx;
            s.y1 += dy;
            s.y2 += dy;
            Cut(s.Rect(), false);
            strings_.push_back(std::move(s));
        }
        for (const Mark& m : saving.marks)
            PushCapped(marks_, Mark{{m.rect.x1 + dx, m.rect.y1 + dy, m.rect.x2 + dx, m.rect.y2 + dy}, m.order},
                       kMaxMarks);
        return;
    }
}

ScreenRect ScreenText::BoxSince(uint64_t after) const
{
    ScreenRect round{1, 1, 0, 0};
    for (const Mark& box : boxes_) {
        if (box.order < after)
            continue;
        round = round.x1 > round.x2 ? box.rect
                                    : ScreenRect{std::min(round.x1, box.rect.x1), std::min(round.y1, box.rect.y1),
                                                 std::max(round.x2, box.rect.x2), std::max(round.y2, box.rect.y2)};
    }
    return round;
}

std::vector<std::string> ScreenText::Lines(uint64_t after, bool partial, ScreenRect within) const
{
    std::vector<const ScreenString*> order;
    for (const ScreenString& s : strings_)
        if (s.order > after && (partial || !s.partial) && within.Holds(s.Rect()))
            order.push_back(&s);
    std::sort(order.begin(), order.end(), [](const ScreenString* a, const ScreenString* b) {
        return a->y1 != b->y1 ? a->y1 < b->y1 : a->x < b->x;
    });
    std::vector<std::string> lines;
    for (size_t i = 0; i < order.size();) {
        // A line is the strings whose middle row lies within its first string's rows.
        const ScreenString* first = order[i];
        std::vector<const ScreenString*> line;
        while (i < order.size() && SameRows(*first, order[i]->Rect()))
            line.push_back(order[i++]);
        std::sort(line.begin(), line.end(), [](const ScreenString* a, const ScreenString* b) { return a->x < b->x; });
        std::string text;
        for (const ScreenString* s : line)
            text += (text.empty() ? "" : " ") + Trimmed(s->text);
        lines.push_back(text);
    }
    return lines;
}

// The nearest string before it on its line: a field's label.
const ScreenString* ScreenText::LeftOf(const ScreenString& field) const
{
    const ScreenString* best = nullptr;
    for (const ScreenString& s : strings_)
        if (&s != &field && s.X2() < field.x && SameRows(s, field.Rect()) && (!best || s.X2() > best->X2()))
            best = &s;
    return best;
}

// The field text under a selection or a cursor, or just before a cursor at its end.
const ScreenString* ScreenText::FieldAt(const ScreenRect& mark) const
{
    const ScreenString* found = nullptr;
    for (const ScreenString& s : strings_)
        if (s.Rect().Meets(mark) || (SameRows(s, mark) && s.X2() + 1 == mark.x1))
            found = &s;
    return found;
}

// The latest focus drawn: a window opened over a dialog shows its own above the dialog's.
std::string ScreenText::Focus() const
{
    const ScreenString* button = nullptr;
    for (const ScreenString& s : strings_)
        if (((s.inverse && s.framed) || s.selected) && (!button || s.order > button->order))
            button = &s;
    if (!marks_.empty() && (!button || marks_.back().order > button->order)) {
        const ScreenRect& mark = marks_.back().rect;
        if (const ScreenString* field = FieldAt(mark)) {
            const ScreenString* label = LeftOf(*field);
            return Trimmed((label ? Trimmed(label->text) + " " : std::string()) + Trimmed(field->text));
        }
        // An empty field: its label before the cursor.
        const ScreenString* label = nullptr;
        for (const ScreenString& s : strings_)
            if (s.X2() < mark.x1 && SameRows(s, mark) && (!label || s.X2() > label->X2()))
                label = &s;
        if (label)
            return Trimmed(label->text);
    }
    if (button)
        return Trimmed(button->text);
    for (auto s = strings_.rbegin(); s != strings_.rend(); ++s)
        if (s->asDefault)
            return Trimmed(s->text);
    return {};
}
