// The list box item: a scrolling column of entries, a selection moved by keys and letters.
#include "items/listbox.h"

#include "dialog/text.h"
#include "gfx/graph.h"
#include "items/listbox_impl.h"
#include "keys/keys.h"
#include "sys/mem.h"

namespace {
ListState* StateOf(DialogItem* item) { return static_cast<ListState*>(item->state); }

int16_t Init(DialogItem* item, uint16_t focused)
{
    ListState* st = static_cast<ListState*>(MemAlloc(static_cast<uint16_t>(item->stateSize)));
    if (!st)
        return 0;
    const ListData* data = static_cast<const ListData*>(item->data);
    st->font = data ? data->font : FONT_10X11;
    st->focused = focused;
    st->selection = -1;
    st->top = 0;
    const int16_t h = TextHeightHook(st->font);
    // The whole rows that fit inside the frame, under the title band.
    st->rows = static_cast<int16_t>((item->height - h - 4) / h);
    st->count = st->capacity = 0;
    st->strings = nullptr;
    st->textFn = nullptr;
    ListFullPlan(st);
    st->scrollFirst = st->scrollLast = 0;
    st->redrawOn = 1;
    item->state = st;
    return 1;
}

int16_t Destroy(DialogItem* item)
{
    ListState* st = StateOf(item);
    // An item after one that failed its initialisation has no state to give back.
    if (!st)
        return 1;
    if (!st->textFn) {
        for (int16_t e = 0; e < st->count; ++e)
            MemFree(st->strings[e]);
    }
    MemFree(st->strings);
    MemFree(st);
    item->state = nullptr;
    return 1;
}

// Only the selected row changes its look; an empty list has no row to draw.
void RedrawSelectedRow(Dialog* dialog, DialogItem* item, ListState* st)
{
    if (!dialog->window)
        return;
    if (st->selection < 0)
        ListPlanRows(st, 0, -1);
    else
        ListPlanRows(st, static_cast<int16_t>(st->selection - st->top), static_cast<int16_t>(st->selection - st->top));
    ListRedraw(dialog, item);
}

int16_t SetFocus(Dialog* dialog, DialogItem* item)
{
    ListState* st = StateOf(item);
    if (st->count == 0)
        return 0;
    if (st->focused)
        return 1;
    st->focused = 1;
    RedrawSelectedRow(dialog, item, st);
    return 1;
}

int16_t KillFocus(Dialog* dialog, DialogItem* item)
{
    ListState* st = StateOf(item);
    if (!st->focused)
        return 1;
    st->focused = 0;
    RedrawSelectedRow(dialog, item, st);
    return 1;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool AsciiAlnum(uint16_t k)
{
    return (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z');
}

// The next entry after the selection, wrapping around, whose first character is the key;
// typing the same letter again cycles through every entry that starts with it.
bool LetterJump(ListState* st, uint16_t k)
{
    if (k > 255 || !AsciiAlnum(k) || st->count < 2 || st->selection < 0)
        return false;
    const char want = AsciiUpper(static_cast<char>(k));
    for (int16_t i = 1; i < st->count; ++i) {
        const int16_t e = static_cast<int16_t>((st->selection + i) % st->count);
        if (AsciiUpper(ListEntryText(st, e)[0]) == want) {
            st->selection = e;
            break;
        }
    }
    return true;
}

// Moves the selection by the key table; false for a key the list does not use.
// A page moves by rows - 1; near the ends of a list of 32,750 entries the sum leaves the 16-bit
// range, so it is pulled to the first or last entry before it is stored.
int16_t Paged(const ListState* st, int step)
{
    const int target = st->selection + step;
    return static_cast<int16_t>(target < 0 ? 0 : target >= st->count ? st->count - 1 : target);
}

bool MoveByKey(ListState* st, uint16_t k)
{
    const int page = st->rows - 1;
    switch (k) {
    case KEY_HOME: st->selection = 0; st->top = 0; return true;
    case KEY_UP: --st->selection; return true;
    case KEY_PGUP: st->selection = Paged(st, -page); return true;
    case KEY_END: st->selection = static_cast<int16_t>(st->count - 1); return true;
    case KEY_DOWN: ++st->selection; return true;
    case KEY_PGDN: st->selection = Paged(st, page); return true;
    default: return LetterJump(st, k);
    }
}

// The list keeps Up on its first entry and Down on its last, so only Tab, Shift+Tab, Left and
// Right take the focus out of it.
int16_t Key(Dialog* dialog, DialogItem* item, uint16_t key)
{
    ListState* st = StateOf(item);
    if (!st->focused || st->count == 0)
        return KEY_IGNORED;
    const int16_t oldTop = st->top, oldSel = st->selection;
    const uint16_t k = ReduceKey(key);
    if (k == KEY_ENTER)
        return KEY_PRESSED;
    if (!MoveByKey(st, k))
        return KEY_IGNORED;
    PlanMove(dialog, st, oldTop, oldSel);
    ListRedraw(dialog, item);
    return KEY_USED;
}
}  // namespace

int16_t IhListBox(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item)
{
    switch (message) {
    case IM_INIT: return Init(item, a);
    case IM_DRAW: return ListDraw(dialog, item);
    case IM_SET: return ListSet(dialog, item, a, b);
    case IM_KEY: return Key(dialog, item, a);
    case IM_SETFOCUS: return SetFocus(dialog, item);
    case IM_KILLFOCUS: return KillFocus(dialog, item);
    case IM_GET: return ListGet(StateOf(item), a, b);
    case IM_DESTROY: return Destroy(item);
    default: return 0;
    }
}
