// List box sub-operations: the entries, the selection and the redraw plan each change leaves.
#include <cstdint>
#include <cstring>

#include "items/listbox_impl.h"
#include "sys/mem.h"

namespace {
// The pointer array grows and shrinks by this many slots.
constexpr int16_t kListStep = 50;
constexpr int16_t kListMost = LB_MOST_ENTRIES;
static_assert(kListMost % kListStep == 0 && kListMost + kListStep > INT16_MAX);

bool Shown(const Dialog* dialog) { return dialog->window != nullptr; }
bool InView(const ListState* st, int16_t e) { return e >= st->top && e < st->top + st->rows; }
ListState* StateOf(DialogItem* item) { return static_cast<ListState*>(item->state); }

void PlanScroll(ListState* st, int16_t first, int16_t last, int16_t dir)
{
    st->scrollFirst = first;
    st->scrollLast = last;
    st->scrollDir = dir;
}

// Binary search over the owned strings, which the caller keeps in ascending order; an equal
// text goes after the entries it equals.
int16_t SortedPosition(const ListState* st, const char* text)
{
    // No short cut for a name after the last: where the caller's order does not hold, the
    // search and the short cut give different places. Sixteen comparisons at most.
    int16_t lo = 0, hi = static_cast<int16_t>(st->count - 1), mid = 0;
    int c = -1;
    while (lo <= hi) {
        mid = static_cast<int16_t>((lo + hi) / 2);
        c = std::strcmp(text, st->strings[mid]);
        if (c < 0)
            hi = static_cast<int16_t>(mid - 1);
        else
            lo = static_cast<int16_t>(mid + 1);
    }
    return static_cast<int16_t>(c >= 0 ? mid + 1 : mid);
}

// Resizes the array to a capacity. False leaves the array as it was.
bool ResizeArray(ListState* st, int16_t capacity)
{
    if (capacity == 0) {
        MemFree(st->strings);
        st->strings = nullptr;
    } else {
        void* block = MemReallocPointers(st->strings, static_cast<uint16_t>(capacity));
        if (!block)
            return false;
        st->strings = static_cast<char**>(block);
    }
    st->capacity = capacity;
    return true;
}

int16_t GrownCapacity(int16_t capacity) { return static_cast<int16_t>(capacity + kListStep); }
int16_t ShrunkCapacity(int16_t capacity)
{
    return static_cast<int16_t>((capacity - 1) / kListStep * kListStep);
}

// Makes room for an owned entry at index; the copy is made first, so a failure leaves the
// list exactly as it was.
bool OpenSlot(ListState* st, int16_t index, const char* text)
{
    char* copy = MemStrDup(text);
    if (!copy)
        return false;
    if (st->count + 1 > st->capacity && !ResizeArray(st, GrownCapacity(st->capacity))) {
        MemFree(copy);
        return false;
    }
    std::memmove(st->strings + index + 1, st->strings + index, sizeof(char*) * (st->count - index));
    st->strings[index] = copy;
    return true;
}

// Keeps the rows on screen showing the same entries, then plans the cheapest redraw.
bool PlanInsert(const Dialog* dialog, ListState* st, int16_t index, bool wasEmpty)
{
    if (st->top >= index && !wasEmpty)
        ++st->top;
    if (st->selection >= index || st->selection == -1)
        ++st->selection;
    if (st->selection >= st->top + st->rows) {
        // The selection was pushed below the last row: the rows above the new entry move up.
        ++st->top;
        if (Shown(dialog)) {
            const int16_t r = static_cast<int16_t>(index - st->top);
            ListPlanRows(st, r, r);
            PlanScroll(st, 0, r, 2);
        }
        return true;
    }
    if (InView(st, index) && Shown(dialog)) {
        const int16_t r = static_cast<int16_t>(index - st->top);
        ListPlanRows(st, r, r);
        PlanScroll(st, r, static_cast<int16_t>(st->rows - 1), 3);
        return true;
    }
    return false;
}

int16_t Insert(Dialog* dialog, DialogItem* item, const ListRef* ref)
{
    ListState* st = StateOf(item);
    int16_t index = ref->index;
    if (index == LB_APPEND)
        index = st->count;
    else if (index == LB_SORTED && !st->textFn)
        index = SortedPosition(st, ref->text);
    if (index < 0 || index > st->count)
        return 1;
    // A full list's array cannot grow past the count's range: the insert is given up and, as
    // for every insert the list does not make, the answer is 1.
    if (st->count >= kListMost)
        return 1;
    if (!st->textFn && !OpenSlot(st, index, ref->text))
        return 0;
    const bool wasEmpty = st->count == 0;
    ++st->count;
    if (PlanInsert(dialog, st, index, wasEmpty))
        ListRedraw(dialog, item);
    return 1;
}

int16_t Replace(Dialog* dialog, DialogItem* item, const ListRef* ref)
{
    ListState* st = StateOf(item);
    const int16_t index = ref->index;
    if (index < 0 || index > st->count - 1)
        return 1;
    if (!st->textFn) {
        char* copy = MemStrDup(ref->text);
        if (!copy)
            return 0;
        MemFree(st->strings[index]);
        st->strings[index] = copy;
    }
    if (InView(st, index) && Shown(dialog)) {
        ListPlanRows(st, static_cast<int16_t>(index - st->top), static_cast<int16_t>(index - st->top));
        ListRedraw(dialog, item);
    }
    return 1;
}

void RemoveOwned(ListState* st, int16_t index)
{
    MemFree(st->strings[index]);
    std::memmove(st->strings + index, st->strings + index + 1, sizeof(char*) * (st->count - index));
    // A shrink that fails keeps the larger array, which still holds every entry.
    if (st->capacity - st->count >= kListStep)
        ResizeArray(st, ShrunkCapacity(st->capacity));
}

// The deleted entry was on screen by the old top: the rows below it move up one row.
bool PlanDelete(const Dialog* dialog, ListState* st, int16_t index, bool wasInView)
{
    if (st->count == 0) {
        st->selection = -1;
        st->top = 0;
        if (Shown(dialog))
            ListPlanRows(st, 0, 0);
        return true;
    }
    if (!wasInView)
        return false;
    const int16_t r = static_cast<int16_t>(index - st->top);
    if (Shown(dialog)) {
        // The row above covers a selection that moved up from a deleted last entry.
        ListPlanRows(st, static_cast<int16_t>(r > 0 ? r - 1 : 0), r);
        PlanScroll(st, r, static_cast<int16_t>(st->rows - 1), 2);
        st->extraRow = static_cast<int16_t>(st->rows - 1);
    }
    return true;
}

int16_t Delete(Dialog* dialog, DialogItem* item, const ListRef* ref)
{
    ListState* st = StateOf(item);
    const int16_t index = ref->index == -1 ? static_cast<int16_t>(st->count - 1) : ref->index;
    if (index < 0 || index >= st->count)
        return 1;
    const bool wasInView = InView(st, index);
    --st->count;
    if (!st->textFn)
        RemoveOwned(st, index);
    if (st->top > index)
        --st->top;
    if (st->selection > index)
        --st->selection;
    if (st->selection >= st->count)
        st->selection = static_cast<int16_t>(st->count - 1);
    if (st->top >= st->count)
        st->top = static_cast<int16_t>(st->count - 1);
    if (PlanDelete(dialog, st, index, wasInView))
        ListRedraw(dialog, item);
    return 1;
}

int16_t Clear(Dialog* dialog, DialogItem* item)
{
    ListState* st = StateOf(item);
    if (!st->textFn) {
        for (int16_t e = 0; e < st->count; ++e)
            MemFree(st->strings[e]);
        MemFree(st->strings);
        st->strings = nullptr;
    }
    st->selection = -1;
    st->top = 0;
    st->count = st->capacity = 0;
    ListPlanRows(st, 0, static_cast<int16_t>(st->rows - 1));
    ListRedraw(dialog, item);
    return 1;
}

int16_t SetTextFn(ListState* st, ItemArg b)
{
    if (st->count != 0)
        return 0;
    st->textFn = reinterpret_cast<ListTextFn>(b);
    return 1;
}

int16_t SetCount(Dialog* dialog, DialogItem* item, const int16_t* count)
{
    ListState* st = StateOf(item);
    if (!st->textFn)
        return 0;
    const int16_t oldTop = st->top, oldSel = PlanOldSel(st);
    st->count = *count;
    PlanMove(dialog, st, oldTop, oldSel);
    ListRedraw(dialog, item);
    return 1;
}

int16_t Select(Dialog* dialog, DialogItem* item, const int16_t* pos)
{
    ListState* st = StateOf(item);
    if (st->count == 0)
        return 1;
    const int16_t oldTop = st->top, oldSel = st->selection;
    st->selection = *pos == -1 ? static_cast<int16_t>(st->count - 1) : *pos;
    PlanMove(dialog, st, oldTop, oldSel);
    ListRedraw(dialog, item);
    return 1;
}

int16_t SetRedraw(Dialog* dialog, DialogItem* item, const int16_t* on)
{
    ListState* st = StateOf(item);
    st->redrawOn = *on != 0;
    if (st->redrawOn) {
        // Checks the selection against what arrived while drawing was off, and draws all rows.
        PlanMove(dialog, st, st->top, PlanOldSel(st));
        ListRedraw(dialog, item);
    }
    return 1;
}
}  // namespace

void PlanMove(const Dialog* dialog, ListState* st, int16_t oldTop, int16_t oldSel)
{
    if (st->selection < 0)
        st->selection = 0;
    if (st->selection >= st->count)
        st->selection = static_cast<int16_t>(st->count - 1);
    // An empty list shows its first entry in row 0, like a cleared one.
    if (st->selection < st->top)
        st->top = st->selection < 0 ? int16_t(0) : st->selection;
    if (st->selection >= st->top + st->rows)
        st->top = static_cast<int16_t>(st->selection - st->rows + 1 > 0 ? st->selection - st->rows + 1 : 0);
    ListPlanRows(st, 0, static_cast<int16_t>(st->rows - 1));
    if (!Shown(dialog))
        return;
    const int16_t rowOld = static_cast<int16_t>(oldSel - st->top);
    if (st->top == oldTop + 1 && st->selection == oldSel + 1) {
        ListPlanRows(st, static_cast<int16_t>(st->rows - 2), static_cast<int16_t>(st->rows - 1));
        PlanScroll(st, 0, static_cast<int16_t>(st->rows - 2), 2);
    } else if (st->top == oldTop - 1 && st->selection == oldSel - 1) {
        ListPlanRows(st, 0, 1);
        PlanScroll(st, 1, static_cast<int16_t>(st->rows - 1), 3);
    } else if (st->selection == oldSel - 1 && st->top == oldTop) {
        ListPlanRows(st, static_cast<int16_t>(rowOld - 1), rowOld);
    } else if (st->selection == oldSel + 1 && st->top == oldTop) {
        ListPlanRows(st, rowOld, static_cast<int16_t>(rowOld + 1));
    } else {
        return;
    }
    st->fullRedraw = 0;
}

int16_t ListSet(Dialog* dialog, DialogItem* item, uint16_t subop, ItemArg b)
{
    switch (subop) {
    case LB_REPLACE: return Replace(dialog, item, ArgAs<const ListRef>(b));
    case LB_INSERT: return Insert(dialog, item, ArgAs<const ListRef>(b));
    case LB_DELETE: return Delete(dialog, item, ArgAs<const ListRef>(b));
    case LB_CLEAR: return Clear(dialog, item);
    case LB_SETTEXTFN: return SetTextFn(StateOf(item), b);
    case LB_SETCOUNT: return SetCount(dialog, item, ArgAs<const int16_t>(b));
    case LB_SELECT: return Select(dialog, item, ArgAs<const int16_t>(b));
    case LB_REDRAW: return SetRedraw(dialog, item, ArgAs<const int16_t>(b));
    default: return 0;
    }
}

int16_t ListGet(const ListState* st, uint16_t subop, ItemArg b)
{
    switch (subop) {
    case LB_GETTEXT: {
        ListRef* ref = ArgAs<ListRef>(b);
        const bool inRange = ref->index >= 0 && ref->index < st->count;
        ref->text = !inRange ? nullptr : st->textFn ? st->textFn(ref->index) : st->strings[ref->index];
        return 1;
    }
    case LB_GETSEL: *ArgAs<int16_t>(b) = st->selection; return 1;
    case LB_GETCOUNT: *ArgAs<int16_t>(b) = st->count; return 1;
    default: return 0;
    }
}
