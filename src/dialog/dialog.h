// Data-driven dialogs: the dialog and item records, the item message protocol, and the
// operations a client calls in order (init, set, show, handle, get, close).
#pragma once
#include <cstdint>

#include "dialog/window.h"

struct Dialog;
struct DialogItem;

// Argument b of the protocol: a 16-bit value or a pointer.
typedef intptr_t ItemArg;

typedef int16_t (*ItemHandler)(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item);
typedef int16_t (*DialogProc)(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog);

constexpr uint32_t DLG_NOWAIT = 1;

struct Dialog {
    int16_t width;
    int16_t height;
    uint32_t flags;
    int16_t initialFocus;
    int16_t itemCount;
    DialogItem* items;
    DialogProc proc;
    Window* window;
    void* userData;
    int16_t focus;
};

constexpr uint32_t ITEM_GROUP_MASK = 7;
constexpr uint32_t ITEM_TEXT_LEFT = 8;
constexpr uint32_t ITEM_CANCEL = 0x10000;
constexpr uint32_t ITEM_DEFAULT = 0x20000;
constexpr uint32_t ITEM_HOTKEY_PRESS = 0x40000;

struct DialogItem {
    int16_t x, y;
    int16_t width, height;
    uint32_t flags;
    const char* label;
    const void* data;
    ItemHandler handler;
    int16_t stateSize;
    void* state;
};

// Item messages.
constexpr uint16_t IM_INIT = 0;
constexpr uint16_t IM_DRAW = 1;
constexpr uint16_t IM_SET = 2;
constexpr uint16_t IM_KEY = 3;
constexpr uint16_t IM_SETFOCUS = 4;
constexpr uint16_t IM_KILLFOCUS = 5;
constexpr uint16_t IM_GET = 6;
constexpr uint16_t IM_DESTROY = 7;

// Key results of IM_KEY.
constexpr int16_t KEY_IGNORED = 0;
constexpr int16_t KEY_USED = 1;
constexpr int16_t KEY_CHANGED = 2;
constexpr int16_t KEY_PRESSED = 3;

// Dialog messages.
constexpr uint16_t DM_INIT = 0;
constexpr uint16_t DM_DRAW = 1;
constexpr uint16_t DM_SETFOCUS = 2;
constexpr uint16_t DM_KEY = 3;
constexpr uint16_t DM_CLOSE = 4;

// Dialog results (0 and up: the index of the pressed item).
constexpr int16_t DLG_ACCEPT = -1;
constexpr int16_t DLG_CANCEL = -2;
constexpr int16_t DLG_CONTINUE = -3;
constexpr int16_t DLG_UNHANDLED = -4;

inline ItemArg ArgPtr(const void* p) { return reinterpret_cast<ItemArg>(p); }
template <typename T>
inline T* ArgAs(ItemArg b) { return reinterpret_cast<T*>(b); }

int16_t InitDialog(Dialog* dialog);
int16_t SetItem(Dialog* dialog, int16_t index, uint16_t subop, ItemArg value);
int16_t GetItem(Dialog* dialog, int16_t index, uint16_t subop, void* pointer);
int16_t ShowDialog(Dialog* dialog, int16_t x, int16_t y, const char* title);
int16_t HandleDialog(Dialog* dialog, uint16_t* keyOut);
int16_t SetDialogFocus(Dialog* dialog, int16_t index);
int16_t GetDialogFocus(const Dialog* dialog);
int16_t CloseDialog(Dialog* dialog);
int16_t DefDialogProc(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog);
