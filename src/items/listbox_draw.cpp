// List box drawing: title, frame and the rows the redraw plan names, inside the rows' clip.
#include "items/listbox_impl.h"

#include "dialog/text.h"
#include "gfx/graph.h"

namespace {
// Screen geometry of one list: X, Y, W, Ht of the item and H, the row height.
struct ListGeom {
    int16_t x, y, w, ht, h;

    int16_t RowTop(int16_t i) const { return static_cast<int16_t>(y + h + 3 + h * i); }
    int16_t Right() const { return static_cast<int16_t>(x + w - 2); }
};

ListGeom Geometry(const Dialog* dialog, const DialogItem* item, const ListState* st)
{
    const Window* win = dialog->window;
    return ListGeom{static_cast<int16_t>(win->clientX + item->x), static_cast<int16_t>(win->clientY + item->y),
                    item->width, item->height, TextHeightHook(st->font)};
}

void DrawTitleAndFrame(const ListGeom& g, const DialogItem* item, const ListState* st)
{
    FillBox(g.x, g.y, static_cast<int16_t>(g.x + g.w - 1), static_cast<int16_t>(g.y + g.h + 1), 0);
    if (item->label)
        DrawLabel(g.x, g.y, 3, st->font, item->label);
    SetRule(0);
    DrawBox(g.x, static_cast<int16_t>(g.y + g.h + 2), static_cast<int16_t>(g.x + g.w - 1),
            static_cast<int16_t>(g.y + g.ht - 1), 0);
}

// The band moves by one row height; a band of a single row has nothing to move.
void ScrollBand(const ListGeom& g, ListState* st)
{
    if (st->scrollFirst < st->scrollLast)
        ScrollBox(st->scrollDir, g.h, 0, static_cast<int16_t>(g.x + 1), g.RowTop(st->scrollFirst), g.Right(),
                  static_cast<int16_t>(g.RowTop(st->scrollLast) + g.h - 1));
    st->scrollDir = -1;
}

void DrawRow(const ListGeom& g, const ListState* st, int16_t i)
{
    const int16_t e = static_cast<int16_t>(st->top + i);
    const int16_t x1 = static_cast<int16_t>(g.x + 1), y1 = g.RowTop(i);
    const int16_t x2 = g.Right(), y2 = static_cast<int16_t>(y1 + g.h - 1);
    const bool selected = st->selection >= 0 && e == st->selection;
    SetRule(0);
    if (st->focused) {
        FillBox(x1, y1, x2, y2, selected ? 1 : 0);
    } else {
        SetColor(0);
        FillBox(x1, y1, x2, y2, 0);
        if (selected) {
            SetColor(1);
            SetLineStyle(0x5555);
            DrawBox(x1, y1, x2, y2, 0);
            SetLineStyle(0xFFFF);
        }
    }
    SetColor(1);
    // Rule 3 inverts under the foreground, so the selected row of a focused list shows its
    // text in the background colour.
    if (e >= 0 && e < st->count)
        DrawTextHook(x1, y1, 3, st->font, ListEntryText(st, e));
}
}  // namespace

const char* ListEntryText(const ListState* st, int16_t e)
{
    const char* text = st->textFn ? st->textFn(e) : st->strings[e];
    return text ? text : "";
}

void ListPlanRows(ListState* st, int16_t first, int16_t last)
{
    st->firstRow = first;
    st->lastRow = last;
    st->extraRow = -1;
    st->scrollDir = -1;
}

void ListFullPlan(ListState* st)
{
    ListPlanRows(st, 0, static_cast<int16_t>(st->rows - 1));
    st->fullRedraw = 1;
}

int16_t ListDraw(Dialog* dialog, DialogItem* item)
{
    ListState* st = static_cast<ListState*>(item->state);
    if (!dialog->window || !st->redrawOn)
        return 0;
    const ListGeom g = Geometry(dialog, item, st);
    SetRule(0);
    SetColor(1);
    if (st->fullRedraw)
        DrawTitleAndFrame(g, item, st);
    SetClip(static_cast<int16_t>(g.x + 1), g.RowTop(0), g.Right(), static_cast<int16_t>(g.y + g.ht - 2));
    if (st->scrollDir >= 0)
        ScrollBand(g, st);
    for (int16_t i = st->firstRow; i <= st->lastRow; ++i)
        DrawRow(g, st, i);
    if (st->extraRow >= 0) {
        st->firstRow = st->lastRow = st->extraRow;
        st->extraRow = -1;
        DrawRow(g, st, st->firstRow);
    }
    ListFullPlan(st);
    SetClip(0, 0, 639, 199);
    return 1;
}

// A redraw after a key or a focus change is one compound drawing: the state is sent again
// once at its end, not after every row.
void ListRedraw(Dialog* dialog, DialogItem* item)
{
    if (!dialog->window)
        return;
    BeginDraw();
    ListDraw(dialog, item);
    EndDraw();
}
