// The list box: a scrolling column of entries with partial redraw.
#pragma once
#include <cstdint>

#include "dialog/dialog.h"
#include "dialog/listops.h"

struct ListData {
    uint16_t font;
};

struct ListState {
    uint16_t font;
    uint16_t focused;
    int16_t selection;
    int16_t top;
    int16_t rows;
    int16_t count;
    int16_t capacity;
    // The redraw plan.
    uint16_t fullRedraw;
    int16_t firstRow, lastRow;
    int16_t extraRow;
    int16_t scrollFirst, scrollLast;
    int16_t scrollDir;
    uint16_t redrawOn;
    char** strings;
    ListTextFn textFn;
};

int16_t IhListBox(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item);
