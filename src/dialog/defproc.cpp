// The default dialog procedure: all the behaviour a dialog has of its own.
#include <cstring>

#include "dialog/dialog.h"
#include "keys/keys.h"
#include "sys/mem.h"

namespace {
// Injected so that the item reached by Enter, Esc or its hotkey answers as if typed to.
const uint16_t kEnterKeys[] = {0x000D, 0};
const uint16_t kSpaceKeys[] = {0x0020, 0};

// Radio groups switch members with set sub-operation 1: 0 off, 1 on.
constexpr uint16_t kSetOnOff = 1;

int16_t Send(Dialog* dialog, int16_t index, uint16_t message, uint16_t a = 0)
{
    DialogItem* item = &dialog->items[index];
    return item->handler(message, a, 0, dialog, item);
}

int16_t InitItems(Dialog* dialog)
{
    dialog->focus = dialog->initialFocus;
    for (int16_t i = 0; i < dialog->itemCount; ++i) {
        if (!Send(dialog, i, IM_INIT, i == dialog->focus ? 1 : 0))
            return 0;
    }
    return 1;
}

int16_t DrawItems(Dialog* dialog)
{
    for (int16_t i = 0; i < dialog->itemCount; ++i) {
        if (!Send(dialog, i, IM_DRAW))
            return 0;
    }
    // The focus item shows its focus once everything is on the screen.
    if (dialog->itemCount > 0 && dialog->focus >= 0)
        Send(dialog, dialog->focus, IM_SETFOCUS);
    return 1;
}

int16_t FocusItem(Dialog* dialog, int16_t n)
{
    const int16_t old = dialog->focus;
    if (old >= 0 && !Send(dialog, old, IM_KILLFOCUS))
        return 0;
    const int16_t r = Send(dialog, n, IM_SETFOCUS);
    // A refused move gives the focus back to the item that just let it go.
    if (!r && old >= 0)
        Send(dialog, old, IM_SETFOCUS);
    if (r)
        dialog->focus = n;
    return r;
}

// One full turn at most: from a focus item the turn ends by offering the focus back to it;
// from none every item is offered once.
void MoveFocus(Dialog* dialog, int16_t step)
{
    const int16_t count = dialog->itemCount;
    if (count <= 0)
        return;
    int16_t cur = dialog->focus;
    if (cur >= 0 && !Send(dialog, cur, IM_KILLFOCUS))
        return;
    if (cur < 0)
        dialog->focus = step > 0 ? static_cast<int16_t>(count - 1) : 0;
    int16_t accepted;
    do {
        cur = static_cast<int16_t>(cur + step);
        if (cur < 0)
            cur = static_cast<int16_t>(count - 1);
        cur = static_cast<int16_t>(cur % count);
        accepted = Send(dialog, cur, IM_SETFOCUS);
    } while (!accepted && cur != dialog->focus);
    dialog->focus = accepted ? cur : static_cast<int16_t>(-1);
}

void RadioGroup(Dialog* dialog, int16_t n)
{
    const uint32_t group = dialog->items[n].flags & ITEM_GROUP_MASK;
    if (group == 0)
        return;
    for (int16_t i = 0; i < dialog->itemCount; ++i) {
        if (i != n && (dialog->items[i].flags & ITEM_GROUP_MASK) == group)
            SetItem(dialog, i, kSetOnOff, 0);
    }
    SetItem(dialog, n, kSetOnOff, 1);
}

void MoveFocusInGroup(Dialog* dialog, int16_t step)
{
    MoveFocus(dialog, step);
    if (dialog->focus >= 0)
        RadioGroup(dialog, dialog->focus);
}

int16_t FindFlagged(const Dialog* dialog, uint32_t flag)
{
    for (int16_t i = 0; i < dialog->itemCount; ++i) {
        if (dialog->items[i].flags & flag)
            return i;
    }
    return -1;
}

// Enter and Esc both inject an Enter: the flagged item presses itself on Enter.
int16_t GoToFlagged(Dialog* dialog, uint32_t flag, int16_t none)
{
    const int16_t i = FindFlagged(dialog, flag);
    if (i < 0)
        return none;
    if (!FocusItem(dialog, i))
        return DLG_UNHANDLED;
    PushKeys(kEnterKeys);
    return DLG_CONTINUE;
}

int16_t EnterKey(Dialog* dialog)
{
    if (FindFlagged(dialog, ITEM_DEFAULT) < 0 && dialog->itemCount > 0) {
        MoveFocus(dialog, 1);
        return DLG_CONTINUE;
    }
    return GoToFlagged(dialog, ITEM_DEFAULT, DLG_ACCEPT);
}

int Upper(int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// An item matches by the character after the first "&" of its label, typed plainly or with Alt.
bool HotkeyMatches(const DialogItem& item, uint16_t key, int upper)
{
    if (!item.label)
        return false;
    const char* marker = std::strchr(item.label, '&');
    // A trailing "&" marks no character, and a character without an Alt code has no Alt key:
    // neither may match the key code 0 that Ctrl+Break leaves.
    if (!marker || marker[1] == '\0')
        return false;
    const unsigned char c = static_cast<unsigned char>(marker[1]);
    const uint16_t alt = AltKeyCode(c);
    return Upper(c) == upper || (alt != 0 && alt == key);
}

int16_t Hotkey(Dialog* dialog, uint16_t key)
{
    const int upper = (key & 0xFF) ? Upper(key & 0xFF) : key;
    for (int16_t i = 0; i < dialog->itemCount; ++i) {
        if (!HotkeyMatches(dialog->items[i], key, upper))
            continue;
        const int16_t r = FocusItem(dialog, i);
        if (r && (dialog->items[i].flags & ITEM_HOTKEY_PRESS))
            PushKeys(kSpaceKeys);
        return r;
    }
    return 0;
}

int16_t HotkeyKey(Dialog* dialog, uint16_t key)
{
    if (!Hotkey(dialog, key))
        return DLG_UNHANDLED;
    RadioGroup(dialog, dialog->focus);
    return DLG_CONTINUE;
}

// The dialog's own key table, for keys the focus item left alone.
int16_t TableKey(Dialog* dialog, uint16_t key)
{
    switch (key) {
    case KEY_TAB: MoveFocus(dialog, 1); return DLG_CONTINUE;
    case KEY_RIGHT:
    case KEY_DOWN: MoveFocusInGroup(dialog, 1); return DLG_CONTINUE;
    case KEY_SHIFT_TAB: MoveFocus(dialog, -1); return DLG_CONTINUE;
    case KEY_LEFT:
    case KEY_UP: MoveFocusInGroup(dialog, -1); return DLG_CONTINUE;
    case KEY_ENTER: return EnterKey(dialog);
    case KEY_ESC: return GoToFlagged(dialog, ITEM_CANCEL, DLG_CANCEL);
    case KEY_F9: return DLG_CANCEL;
    case KEY_F10: return DLG_ACCEPT;
    default: return HotkeyKey(dialog, key);
    }
}

// The focus item sees every key first, unchanged.
int16_t DialogKey(Dialog* dialog, uint16_t key)
{
    if (dialog->focus >= 0) {
        const int16_t c = Send(dialog, dialog->focus, IM_KEY, key);
        if (c == KEY_CHANGED)
            RadioGroup(dialog, dialog->focus);
        if (c == KEY_PRESSED)
            return dialog->focus;
        if (c != KEY_IGNORED)
            return DLG_CONTINUE;
    }
    return TableKey(dialog, ReduceKey(key));
}

// userData goes with the dialog's run, whether or not every item let go of its state.
int16_t DestroyItems(Dialog* dialog)
{
    int16_t result = 1;
    for (int16_t i = 0; i < dialog->itemCount; ++i) {
        if (!Send(dialog, i, IM_DESTROY)) {
            result = 0;
            break;
        }
    }
    MemFree(dialog->userData);
    dialog->userData = nullptr;
    return result;
}
}  // namespace

int16_t DefDialogProc(uint16_t message, uint16_t a, ItemArg, Dialog* dialog)
{
    switch (message) {
    case DM_INIT: return InitItems(dialog);
    case DM_DRAW: return DrawItems(dialog);
    case DM_SETFOCUS: return FocusItem(dialog, static_cast<int16_t>(a));
    case DM_KEY: return DialogKey(dialog, a);
    case DM_CLOSE: return DestroyItems(dialog);
    default: return 0;
    }
}
