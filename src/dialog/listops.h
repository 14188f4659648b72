// Typed front ends to SetItem and GetItem for list box items.
#pragma once
#include <cstdint>

#include "dialog/dialog.h"

// The list box's argument record: an index and a text.
struct ListRef {
    int16_t index;
    const char* text;
};

typedef const char* (*ListTextFn)(int16_t index);

constexpr uint16_t LB_REPLACE = 0;
constexpr uint16_t LB_INSERT = 1;
constexpr uint16_t LB_DELETE = 2;
constexpr uint16_t LB_CLEAR = 3;
constexpr uint16_t LB_SETTEXTFN = 4;
constexpr uint16_t LB_SETCOUNT = 5;
constexpr uint16_t LB_SELECT = 6;
constexpr uint16_t LB_REDRAW = 7;
constexpr uint16_t LB_GETTEXT = 0;
constexpr uint16_t LB_GETSEL = 1;
constexpr uint16_t LB_GETCOUNT = 2;
constexpr int16_t LB_APPEND = -1;
constexpr int16_t LB_SORTED = -2;
// The most entries a list holds: its capacity grows in steps of 50 within a signed 16-bit count.
constexpr int16_t LB_MOST_ENTRIES = 32750;

int16_t ListReplace(Dialog* dialog, int16_t index, int16_t pos, const char* text);
int16_t ListInsert(Dialog* dialog, int16_t index, int16_t pos, const char* text);
int16_t ListDelete(Dialog* dialog, int16_t index, int16_t pos);
int16_t ListClear(Dialog* dialog, int16_t index);
int16_t ListSetTextSource(Dialog* dialog, int16_t index, ListTextFn source);
int16_t ListSetCount(Dialog* dialog, int16_t index, int16_t count);
int16_t ListSelect(Dialog* dialog, int16_t index, int16_t pos);
int16_t ListSetRedraw(Dialog* dialog, int16_t index, int16_t on);
const char* ListGetText(Dialog* dialog, int16_t index, int16_t pos);
int16_t ListGetSelection(Dialog* dialog, int16_t index);
int16_t ListGetCount(Dialog* dialog, int16_t index);
