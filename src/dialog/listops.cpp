// The list operations: each packs its arguments as the list box reads them and sends one
// sub-operation through SetItem or GetItem.
#include "dialog/listops.h"

namespace {
// The record lives in this stack frame, so a handler may use its address only until SetItem
// returns.
int16_t SendRef(Dialog* dialog, int16_t index, uint16_t subop, int16_t pos, const char* text)
{
    ListRef ref{pos, text};
    return SetItem(dialog, index, subop, ArgPtr(&ref));
}

// The number travels by address, although ItemArg could hold it, because the list box reads its
// argument through a pointer.
int16_t SendValue(Dialog* dialog, int16_t index, uint16_t subop, int16_t value)
{
    return SetItem(dialog, index, subop, ArgPtr(&value));
}

// An item kind without IM_GET leaves the preset -1 alone.
int16_t GetValue(Dialog* dialog, int16_t index, uint16_t subop)
{
    int16_t value = -1;
    GetItem(dialog, index, subop, &value);
    return value;
}
}  // namespace

int16_t ListReplace(Dialog* dialog, int16_t index, int16_t pos, const char* text)
{
    return SendRef(dialog, index, LB_REPLACE, pos, text);
}

// The position is passed on unchecked, so LB_APPEND and LB_SORTED reach the list box as they are.
int16_t ListInsert(Dialog* dialog, int16_t index, int16_t pos, const char* text)
{
    return SendRef(dialog, index, LB_INSERT, pos, text);
}

int16_t ListDelete(Dialog* dialog, int16_t index, int16_t pos) { return SendRef(dialog, index, LB_DELETE, pos, nullptr); }

int16_t ListClear(Dialog* dialog, int16_t index) { return SetItem(dialog, index, LB_CLEAR, 0); }

// Here the function pointer itself is the argument, not the address of a variable holding it.
int16_t ListSetTextSource(Dialog* dialog, int16_t index, ListTextFn source)
{
    return SetItem(dialog, index, LB_SETTEXTFN, reinterpret_cast<ItemArg>(source));
}

int16_t ListSetCount(Dialog* dialog, int16_t index, int16_t count) { return SendValue(dialog, index, LB_SETCOUNT, count); }

int16_t ListSelect(Dialog* dialog, int16_t index, int16_t pos) { return SendValue(dialog, index, LB_SELECT, pos); }

int16_t ListSetRedraw(Dialog* dialog, int16_t index, int16_t on) { return SendValue(dialog, index, LB_REDRAW, on); }

const char* ListGetText(Dialog* dialog, int16_t index, int16_t pos)
{
    // The text starts as null, so an index outside the items returns null.
    ListRef ref{pos, nullptr};
    GetItem(dialog, index, LB_GETTEXT, &ref);
    return ref.text;
}

// An index outside the items also gives -1, as GetItem then returns before sending anything.
int16_t ListGetSelection(Dialog* dialog, int16_t index) { return GetValue(dialog, index, LB_GETSEL); }

int16_t ListGetCount(Dialog* dialog, int16_t index) { return GetValue(dialog, index, LB_GETCOUNT); }
