// The separator bar and text line.
#pragma once
#include <cstdint>

#include "dialog/dialog.h"

struct LineData {
    int16_t colour;
    uint16_t font;
};

struct LineState {
    int16_t colour;
    uint16_t font;
    // An owned copy, freed on replacement and destroy; while it is null the item's label is drawn.
    char* text;
};

constexpr uint16_t LN_SETTEXT = 0;

int16_t IhLine(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item);
