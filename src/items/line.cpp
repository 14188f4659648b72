#include "items/line.h"

#include "dialog/text.h"
#include "gfx/graph.h"
#include "sys/mem.h"

namespace {
LineState* State(DialogItem* item) { return static_cast<LineState*>(item->state); }

// The whole bar is filled first, so a new text needs no erasing of the old one.
int16_t DrawLineItem(Dialog* dialog, DialogItem* item)
{
    LineState* s = State(item);
    const int16_t x = Coord(dialog->window->clientX + item->x);
    const int16_t y = Coord(dialog->window->clientY + item->y);
    const char* text = s->text ? s->text : item->label;
    const int16_t tw = text ? TextWidthHook(s->font, text) : 0;
    const int16_t th = text ? TextHeightHook(s->font) : 0;
    BeginDraw();
    FillBox(x, y, Coord(x + item->width - 1), Coord(y + item->height - 1), s->colour);
    if (text) {
        const int16_t tx = (item->flags & ITEM_TEXT_LEFT) ? x : Coord(x + (item->width - tw) / 2);
        const int16_t ty = Coord(y + (item->height - th) / 2);
        // A text wider than the bar (a deep directory) would run across the items beside it and
        // past the window, where no save-under puts the screen back: it is cut at the bar's
        // left and right edges.
        SetClip(x, 0, Coord(x + item->width - 1), 199);
        // Inverting rule: the text shows against whichever colour the bar has.
        DrawTextHook(tx, ty, 3, s->font, text);
        SetClip(0, 0, 639, 199);
    }
    EndDraw();
    return 1;
}

int16_t InitLine(DialogItem* item)
{
    item->state = nullptr;
    LineState* s = static_cast<LineState*>(MemAlloc(static_cast<uint16_t>(item->stateSize)));
    if (!s)
        return 0;
    const LineData* data = static_cast<const LineData*>(item->data);
    s->colour = data ? data->colour : 0;
    s->font = data ? data->font : FONT_10X11;
    s->text = nullptr;
    item->state = s;
    return 1;
}

int16_t SetLine(uint16_t subop, ItemArg b, Dialog* dialog, DialogItem* item)
{
    if (subop != LN_SETTEXT)
        return 0;
    LineState* s = State(item);
    MemFree(s->text);
    s->text = MemStrDup(ArgAs<const char>(b));
    if (dialog->window)
        DrawLineItem(dialog, item);
    return 1;
}

int16_t DestroyLine(DialogItem* item)
{
    LineState* s = State(item);
    if (s) {
        MemFree(s->text);
        MemFree(s);
    }
    item->state = nullptr;
    return 1;
}
}  // namespace

int16_t IhLine(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item)
{
    switch (message) {
    case IM_INIT: return InitLine(item);
    case IM_DRAW: return DrawLineItem(dialog, item);
    case IM_SET: return SetLine(a, b, dialog, item);
    case IM_KEY: return KEY_IGNORED;
    case IM_SETFOCUS: return 0;   // a bar is passed over by every focus move
    case IM_KILLFOCUS: return 1;
    case IM_DESTROY: return DestroyLine(item);
    default: return 0;            // IM_GET too: a bar has no value
    }
}
