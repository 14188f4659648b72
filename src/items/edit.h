// The edit field: one line of text with undo and the system clipboard.
#pragma once
#include <cstdint>

#include "dialog/dialog.h"

struct EditData {
    const char* text;
    int16_t length;
    uint16_t font;
};

struct EditState {
    char* text;
    int16_t length;
    int16_t cursor;
    int16_t visible;
    int16_t scroll;
    int16_t labelWidth;
    int16_t fieldWidth;
    uint16_t font;
    uint16_t focused;
    uint16_t selected;
    char* restore;
};

constexpr uint16_t EF_SETTEXT = 0;
constexpr uint16_t EF_GETTEXT = 0;
constexpr uint16_t EF_GETPTR = 1;
constexpr uint16_t EF_GETINT = 2;

extern int16_t EditInsertMode;

int16_t IhEdit(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item);
