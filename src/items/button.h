// The push button.
#pragma once
#include <cstdint>

#include "dialog/dialog.h"

struct ButtonData {
    uint16_t font;
};

struct ButtonState {
    uint16_t font;
    // The button's own copy, replaced by BN_SETTEXT and freed on destroy; null shows the item's
    // label.
    char* text;
    uint16_t focused;
};

constexpr uint16_t BN_SETTEXT = 0;

int16_t IhButton(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item);
