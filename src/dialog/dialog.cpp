#include "dialog/dialog.h"

#include "gfx/graph.h"
#include "keys/keys.h"

namespace {
// Dialog windows save the screen under them, cast a shadow and have a 2-pixel border.
constexpr uint16_t kDialogWindowFlags = WIN_SAVE_UNDER | WIN_SHADOW | 2;

// No client passes an index outside the items; one that does gets 0 and nothing happens.
bool ValidItem(const Dialog* dialog, int16_t index) { return index >= 0 && index < dialog->itemCount; }

// Does not check the index itself, so a caller must have passed ValidItem first.
int16_t SendItem(Dialog* dialog, int16_t index, uint16_t message, uint16_t a, ItemArg b)
{
    DialogItem* item = &dialog->items[index];
    return item->handler(message, a, b, dialog, item);
}
}  // namespace

int16_t InitDialog(Dialog* dialog) { return dialog->proc(DM_INIT, 0, 0, dialog); }

int16_t SetItem(Dialog* dialog, int16_t index, uint16_t subop, ItemArg value)
{
    if (!ValidItem(dialog, index))
        return 0;
    BeginDraw();
    int16_t result = SendItem(dialog, index, IM_SET, subop, value);
    EndDraw();
    return result;
}

int16_t GetItem(Dialog* dialog, int16_t index, uint16_t subop, void* pointer)
{
    if (!ValidItem(dialog, index))
        return 0;
    return SendItem(dialog, index, IM_GET, subop, ArgPtr(pointer));
}

int16_t ShowDialog(Dialog* dialog, int16_t x, int16_t y, const char* title)
{
    BeginDraw();
    // A second call keeps the open window and only redraws, ignoring x, y and title. Both corners
    // belong to the window, so width 100 at x 10 ends at 110 and covers 101 pixels.
    if (!dialog->window)
        dialog->window = OpenWindow(kDialogWindowFlags, x, y, static_cast<int16_t>(x + dialog->width),
                                    static_cast<int16_t>(y + dialog->height), title);
    int16_t result = dialog->window ? dialog->proc(DM_DRAW, 0, 0, dialog) : 0;
    EndDraw();
    return result;
}

int16_t HandleDialog(Dialog* dialog, uint16_t* keyOut)
{
    int16_t result;
    uint16_t key;
    // Without keyOut only an outcome the caller acts on ends a blocking run.
    for (;;) {
        result = DLG_CONTINUE;
        key = 0;
        // With no key waiting the caller gets DLG_CONTINUE and key 0, even without keyOut.
        if ((dialog->flags & DLG_NOWAIT) && !KeyReady())
            break;
        key = GetKey();
        result = dialog->proc(DM_KEY, key, 0, dialog);
        if (result >= DLG_CANCEL || keyOut)
            break;
    }
    if (keyOut)
        *keyOut = key;
    return result;
}

int16_t SetDialogFocus(Dialog* dialog, int16_t index)
{
    if (!ValidItem(dialog, index))
        return 0;
    return dialog->proc(DM_SETFOCUS, static_cast<uint16_t>(index), 0, dialog);
}

int16_t GetDialogFocus(const Dialog* dialog) { return dialog->focus; }

int16_t CloseDialog(Dialog* dialog)
{
    // The proc gets DM_CLOSE while the window is still open.
    int16_t result = dialog->proc(DM_CLOSE, 0, 0, dialog);
    if (dialog->window) {
        CloseWindow(dialog->window);
        dialog->window = nullptr;
    }
    return result;
}
