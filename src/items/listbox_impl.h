// What the list box's files share: entry texts, plans, drawing and the selection move.
#pragma once
#include <cstdint>

#include "items/listbox.h"

// The text of entry e as the list draws and compares it: an owner's null counts as empty.
const char* ListEntryText(const ListState* st, int16_t e);

// A plan of rows first to last with nothing scrolled and no extra row; fullRedraw stays.
void ListPlanRows(ListState* st, int16_t first, int16_t last);
// The resting plan every drawing leaves behind.
void ListFullPlan(ListState* st);

// IM_DRAW: draws what the plan asks for; 0 without a window or while drawing is off.
int16_t ListDraw(Dialog* dialog, DialogItem* item);
// The redraw that follows a change, only while the dialog has a window.
void ListRedraw(Dialog* dialog, DialogItem* item);

// After the selection or the count changed: pulls the selection into range and into view and
// plans the cheapest redraw from the old top and selection (-999 for none).
void PlanMove(const Dialog* dialog, ListState* st, int16_t oldTop, int16_t oldSel);
// The old selection as PlanMove takes it: none matches no one-row move.
inline int16_t PlanOldSel(const ListState* st) { return st->selection == -1 ? int16_t(-999) : st->selection; }

// IM_SET and IM_GET with their sub-operations.
int16_t ListSet(Dialog* dialog, DialogItem* item, uint16_t subop, ItemArg b);
int16_t ListGet(const ListState* st, uint16_t subop, ItemArg b);
