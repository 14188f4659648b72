#include "items/button.h"

#include "dialog/text.h"
#include "gfx/graph.h"
#include "keys/keys.h"
#include "sys/mem.h"

namespace {
ButtonState* State(DialogItem* item) { return static_cast<ButtonState*>(item->state); }

// The button's rectangle: two pixels wider and three taller than its item.
struct Frame {
    int16_t x, y, w, h, r, b, m;
};

// A default button's frame is 3 pixels thick all round; any other has 1 pixel top and left and
// 3 right and bottom, which reads as a raised button.
void DrawFrame(const Frame& f, bool isDefault)
{
    SetColor(1);
    SetRule(0);
    for (int i = 0; i < 3; ++i) {
        const int m = isDefault ? i : 0;
        DrawBox(Coord(f.x + m), Coord(f.y + m), Coord(f.r - i), Coord(f.b - i), 0);
    }
    DrawLine(Coord(f.x + f.m), Coord(f.y + f.m + 2), Coord(f.x + f.m + 2), Coord(f.y + f.m));
    DrawLine(Coord(f.x + f.m + 1), Coord(f.y + f.m + 2), Coord(f.x + f.m + 3), Coord(f.y + f.m));
    PlotPoint(Coord(f.x + f.m + 1), Coord(f.b - 3));
    PlotPoint(Coord(f.r - 3), Coord(f.b - 3));
    PlotPoint(Coord(f.r - 3), Coord(f.y + f.m + 1));
}

// The outer corners are cut off in the background colour.
void RoundCorners(const Frame& f)
{
    SetColor(0);
    PlotPoint(f.x, f.y);
    PlotPoint(f.r, f.y);
    PlotPoint(f.x, f.b);
    PlotPoint(f.r, f.b);
    DrawLine(f.x, Coord(f.y + 1), Coord(f.x + 1), f.y);
    DrawLine(Coord(f.r - 1), f.y, f.r, Coord(f.y + 1));
    DrawLine(Coord(f.r - 1), f.b, f.r, Coord(f.b - 1));
    DrawLine(f.x, Coord(f.b - 1), Coord(f.x + 1), f.b);
    SetColor(1);
}

// The face leaves the inner corner pixels alone, so they stay foreground either way.
void DrawFace(const Frame& f, int16_t colour)
{
    const int16_t l = Coord(f.x + f.m), t = Coord(f.y + f.m);
    FillBox(Coord(l + 2), Coord(t + 2), Coord(f.r - 4), Coord(f.b - 4), colour);
    FillBox(Coord(l + 1), Coord(t + 3), Coord(l + 1), Coord(f.b - 4), colour);
    FillBox(Coord(l + 3), Coord(t + 1), Coord(f.r - 4), Coord(t + 1), colour);
    FillBox(Coord(l + 2), Coord(f.b - 3), Coord(f.r - 4), Coord(f.b - 3), colour);
    FillBox(Coord(f.r - 3), Coord(t + 2), Coord(f.r - 3), Coord(f.b - 4), colour);
}

int16_t DrawButton(Dialog* dialog, DialogItem* item)
{
    ButtonState* s = State(item);
    Frame f;
    f.x = Coord(dialog->window->clientX + item->x);
    f.y = Coord(dialog->window->clientY + item->y);
    f.w = item->width;
    f.h = item->height;
    f.r = Coord(f.x + f.w + 1);
    f.b = Coord(f.y + f.h + 2);
    const bool isDefault = (item->flags & ITEM_DEFAULT) != 0;
    f.m = isDefault ? 2 : 0;
    const char* text = s->text ? s->text : item->label;
    BeginDraw();
    DrawFrame(f, isDefault);
    RoundCorners(f);
    const int16_t tw = text ? LabelWidth(s->font, text) : 0;
    const int16_t th = text ? TextHeightHook(s->font) : 0;
    DrawFace(f, s->focused ? 1 : 0);
    // Inverting rule: background text on a focused face, foreground text on an unfocused one.
    if (text)
        DrawLabel(Coord(f.x + (f.w - tw) / 2), Coord(f.y + (f.h - th) / 2 + 1), 3, s->font, text);
    EndDraw();
    return 1;
}

void Redraw(Dialog* dialog, DialogItem* item)
{
    if (dialog->window)
        DrawButton(dialog, item);
}

int16_t InitButton(uint16_t focused, DialogItem* item)
{
    item->state = nullptr;
    ButtonState* s = static_cast<ButtonState*>(MemAlloc(sizeof(ButtonState)));
    if (!s)
        return 0;
    const ButtonData* data = static_cast<const ButtonData*>(item->data);
    s->font = data ? data->font : FONT_10X11;
    s->text = nullptr;
    s->focused = focused;
    item->flags |= ITEM_HOTKEY_PRESS;
    item->state = s;
    return 1;
}

int16_t SetButton(uint16_t subop, ItemArg b, Dialog* dialog, DialogItem* item)
{
    if (subop != BN_SETTEXT)
        return 0;
    ButtonState* s = State(item);
    MemFree(s->text);
    s->text = MemStrDup(ArgAs<const char>(b));
    Redraw(dialog, item);
    return 1;
}

// Enter answers the dialog's default and cancel keys, Space its hotkey.
int16_t ButtonKey(uint16_t key)
{
    const uint16_t k = ReduceKey(key);
    return k == KEY_ENTER || k == KEY_SPACE ? KEY_PRESSED : KEY_IGNORED;
}

int16_t Focus(Dialog* dialog, DialogItem* item, uint16_t focused)
{
    State(item)->focused = focused;
    Redraw(dialog, item);
    return 1;
}

int16_t DestroyButton(DialogItem* item)
{
    ButtonState* s = State(item);
    if (s) {
        MemFree(s->text);
        MemFree(s);
    }
    item->state = nullptr;
    return 1;
}
}  // namespace

int16_t IhButton(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item)
{
    switch (message) {
    case IM_INIT: return InitButton(a, item);
    case IM_DRAW: return DrawButton(dialog, item);
    case IM_SET: return SetButton(a, b, dialog, item);
    case IM_KEY: return ButtonKey(a);
    case IM_SETFOCUS: return Focus(dialog, item, 1);
    case IM_KILLFOCUS: return Focus(dialog, item, 0);
    case IM_DESTROY: return DestroyButton(item);
    default: return 0;   // IM_GET too: a button has no value
    }
}
