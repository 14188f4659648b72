/*
 * IhProbe answers a dialog's messages from the settings in the item's Probe and appends an entry
 * to probeLog for each message it handles, so a test sets the answers first and then compares the
 * exact order of calls. Set and key messages pass through OnSet and OnKey, which log before they
 * act; drawing and set sub-operation 1 both end in Show. The log is global and nothing here
 * empties it, so entries pile up until the caller clears it.
 */
#include "probe_item.h"

#include <cstdio>

#include "dialog/text.h"
#include "keys/keys.h"

std::string probeLog;

namespace {
void Log(const char* what, const Dialog* dialog, const DialogItem* item, const char* extra = "")
{
    char entry[40];
    // The index comes from pointer subtraction, so item must be an element of dialog->items. Item
    // 2 with extra ":1=5" logs "T2:1=5".
    std::snprintf(entry, sizeof entry, "%s%d%s", what, static_cast<int>(item - dialog->items), extra);
    if (!probeLog.empty())
        probeLog += ' ';
    probeLog += entry;
}

Probe& Of(DialogItem* item) { return *static_cast<Probe*>(const_cast<void*>(item->data)); }

// Draws the value, as an item does, only while the dialog has a window.
void Show(const Dialog* dialog, const DialogItem* item, const Probe& p)
{
    if (!dialog->window)
        return;
    char text[8];
    std::snprintf(text, sizeof text, "%d", p.value);
    WindowText(dialog->window, item->x, item->y, text);
}

int16_t Answer(const Probe& p, uint16_t key)
{
    const uint16_t c = ReduceKey(key);
    // Zero means no key is set, hence the guard before each comparison. Both configured keys come
    // before the kind's own, so a button whose usedKey is 13 answers KEY_USED, not KEY_PRESSED.
    if (p.changedKey && key == p.changedKey)
        return KEY_CHANGED;
    if (p.usedKey && key == p.usedKey)
        return KEY_USED;
    if (p.kind == 'b' && (c == 13 || c == 32))
        return KEY_PRESSED;
    if (p.kind == 'e' && (key & 0xFF) >= 32)
        return KEY_USED;
    return KEY_IGNORED;
}

int16_t OnSet(Dialog* dialog, DialogItem* item, uint16_t subop, ItemArg b)
{
    char extra[24];
    std::snprintf(extra, sizeof extra, ":%u=%ld", subop, static_cast<long>(b));
    Log("T", dialog, item, extra);
    Probe& p = Of(item);
    if (subop == 1) {
        p.value = static_cast<int16_t>(b);
        Show(dialog, item, p);
    }
    return p.setResult;
}

int16_t OnKey(Dialog* dialog, DialogItem* item, uint16_t key)
{
    char extra[8];
    std::snprintf(extra, sizeof extra, ":%04X", key);
    Log("K", dialog, item, extra);
    return Answer(Of(item), key);
}
}  // namespace

int16_t IhProbe(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item)
{
    Probe& p = Of(item);
    switch (message) {
    case IM_INIT: Log("I", dialog, item, a ? ":1" : ":0"); return p.init;
    case IM_DRAW:
        Log("D", dialog, item, dialog->window ? "" : "!");
        Show(dialog, item, p);
        return p.draw;
    case IM_SET: return OnSet(dialog, item, a, b);
    case IM_KEY: return OnKey(dialog, item, a);
    case IM_SETFOCUS: Log("S", dialog, item); return p.kind != 'n';
    case IM_KILLFOCUS: Log("F", dialog, item); return p.kind != 'k';
    case IM_GET:
        Log("G", dialog, item, a == 1 ? ":1" : ":?");
        *ArgAs<int16_t>(b) = p.value;
        return 1;
    case IM_DESTROY: Log("X", dialog, item); return p.destroy;
    default: return 0;
    }
}
