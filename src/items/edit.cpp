#include "items/edit.h"

#include <algorithm>
#include <cstring>

#include "dialog/text.h"
#include "gfx/graph.h"
#include "items/clipboard.h"
#include "keys/keys.h"
#include "sys/mem.h"

int16_t EditInsertMode = 1;

namespace {
EditState* State(DialogItem* item) { return static_cast<EditState*>(item->state); }

int16_t TextLength(const EditState* s) { return static_cast<int16_t>(std::strlen(s->text)); }

int16_t NonNegative(int v) { return static_cast<int16_t>(v > 0 ? v : 0); }

// The cursor stands in the last shown column.
int16_t ScrollForEnd(const EditState* s) { return NonNegative(s->cursor - s->visible + 1); }

void SetEditText(EditState* s, const char* source)
{
    const size_t room = static_cast<size_t>(NonNegative(s->length - 1));
    const size_t n = std::min(std::strlen(source), room);
    // The source may be the field's own buffer (a paste lands there).
    std::memmove(s->text, source, n);
    s->text[n] = '\0';
    s->cursor = static_cast<int16_t>(n);
    s->scroll = ScrollForEnd(s);
}

// The width of text[from, to) as the hooks measure it, with the buffer cut there for a moment.
int16_t WidthOf(EditState* s, int16_t from, int16_t to)
{
    const char saved = s->text[to];
    s->text[to] = '\0';
    const int16_t w = TextWidthHook(s->font, s->text + from);
    s->text[to] = saved;
    return w;
}

// Label, dotted frame and the shown part of the text, drawn opaque so no erasing is needed.
void DrawFrameAndText(EditState* s, const DialogItem* item, int16_t x, int16_t y, int16_t h)
{
    const int16_t x0 = static_cast<int16_t>(x + s->labelWidth);
    SetColor(1);
    DrawLabel(x, y, 8, s->font, item->label ? item->label : "");
    SetLineStyle(0xAAAA);
    SetColor(1);
    DrawBox(static_cast<int16_t>(x0 - 2), static_cast<int16_t>(y - 2), static_cast<int16_t>(x0 + s->fieldWidth + 1),
            static_cast<int16_t>(y + h + 1), 0);
    SetLineStyle(0xFFFF);
    SetRule(8);
    const int16_t n = TextLength(s);
    const int16_t from = s->scroll < n ? s->scroll : n;
    const int16_t to = static_cast<int16_t>(from + s->visible < n ? from + s->visible : n);
    const char saved = s->text[to];
    s->text[to] = '\0';
    DrawTextHook(x0, y, 8, s->font, s->text + from);
    s->text[to] = saved;
}

// The selection inverts the shown text; then the area behind the text is cleared, which also
// takes back the one column the inverted block reaches past the text.
void DrawSelectionAndClear(EditState* s, int16_t x0, int16_t y, int16_t h)
{
    const int16_t n = TextLength(s);
    const int16_t from = s->scroll < n ? s->scroll : n;
    const int16_t to = static_cast<int16_t>(from + s->visible < n ? from + s->visible : n);
    if (s->selected) {
        const int16_t w = WidthOf(s, from, to);
        SetRule(3);
        DrawBox(x0, y, static_cast<int16_t>(x0 + w), static_cast<int16_t>(y + h - 1), 1);
        SetRule(8);
    }
    const int16_t w2 = TextWidthHook(s->font, s->text + from);
    if (w2 < s->fieldWidth) {
        SetColor(0);
        DrawBox(static_cast<int16_t>(x0 + w2), y, static_cast<int16_t>(x0 + s->fieldWidth - 1),
                static_cast<int16_t>(y + h - 1), 1);
        SetColor(1);
    }
}

// A full cell in insert mode, the lower half of it in overwrite mode.
void DrawCursor(EditState* s, int16_t x0, int16_t y, int16_t h)
{
    const int16_t n = TextLength(s);
    const int16_t from = s->scroll < s->cursor ? s->scroll : s->cursor;
    const int16_t cx = static_cast<int16_t>(x0 + WidthOf(s, from, s->cursor));
    const int16_t cw = s->cursor < n ? WidthOf(s, s->cursor, static_cast<int16_t>(s->cursor + 1))
                                     : TextWidthHook(s->font, " ");
    const int16_t top = static_cast<int16_t>(EditInsertMode ? y : y + h / 2);
    InvertBox(cx, top, static_cast<int16_t>(cx + cw - 1), static_cast<int16_t>(y + h - 1));
}

int16_t DrawEdit(Dialog* dialog, DialogItem* item)
{
    EditState* s = State(item);
    const int16_t x = static_cast<int16_t>(dialog->window->clientX + item->x);
    const int16_t y = static_cast<int16_t>(dialog->window->clientY + item->y);
    const int16_t h = TextHeightHook(s->font);
    const int16_t x0 = static_cast<int16_t>(x + s->labelWidth);
    BeginDraw();
    DrawFrameAndText(s, item, x, y, h);
    DrawSelectionAndClear(s, x0, y, h);
    if (s->focused)
        DrawCursor(s, x0, y, h);
    EndDraw();
    return 1;
}

// An item draws itself only while its dialog has a window.
void Redraw(Dialog* dialog, DialogItem* item)
{
    if (dialog->window)
        DrawEdit(dialog, item);
}

int16_t InitEdit(uint16_t focused, DialogItem* item)
{
    item->state = nullptr;
    EditState* s = static_cast<EditState*>(MemAlloc(static_cast<uint16_t>(item->stateSize)));
    if (!s)
        return 0;
    const EditData* data = static_cast<const EditData*>(item->data);
    s->font = data ? data->font : FONT_10X11;
    s->labelWidth = LabelWidth(s->font, item->label ? item->label : "");
    const int16_t cell = TextWidthHook(s->font, "M");
    if (item->width > 0) {
        s->fieldWidth = static_cast<int16_t>(item->width - s->labelWidth);
        s->visible = static_cast<int16_t>(s->fieldWidth / cell);
    } else {
        s->visible = static_cast<int16_t>(-item->width);
        s->fieldWidth = static_cast<int16_t>(cell * s->visible);
    }
    // A label wider than the item leaves no room: nothing is shown and nothing is held, rather
    // than negative counts that would index in front of the buffer.
    if (s->visible < 0)
        s->visible = 0;
    s->length = data ? data->length : static_cast<int16_t>(s->visible - 1);
    if (s->length < 1)
        s->length = 1;
    s->text = static_cast<char*>(MemAlloc(static_cast<uint16_t>(NonNegative(s->length + 1))));
    if (!s->text) {
        MemFree(s);
        return 0;
    }
    SetEditText(s, data ? data->text : "");
    s->focused = focused;
    s->selected = 0;
    s->restore = nullptr;
    item->state = s;
    return 1;
}

int16_t SetEdit(uint16_t subop, ItemArg b, Dialog* dialog, DialogItem* item)
{
    if (subop != EF_SETTEXT)
        return 0;
    SetEditText(State(item), ArgAs<const char>(b));
    Redraw(dialog, item);
    return 1;
}

// Leading white space, an optional sign, then digits up to the first other character; the value
// is formed in 32 bits, which wrap rather than overflow, and its low 16 bits are the number.
int16_t TextValue(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= 9 && *p <= 13))
        ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

int16_t GetEdit(uint16_t subop, ItemArg b, DialogItem* item)
{
    EditState* s = State(item);
    switch (subop) {
    case EF_GETTEXT: std::strcpy(ArgAs<char>(b), s->text); return 1;
    case EF_GETPTR: *ArgAs<char*>(b) = s->text; return 1;
    case EF_GETINT: *ArgAs<int16_t>(b) = TextValue(s->text); return 1;
    default: return 0;
    }
}

int16_t SetFocus(Dialog* dialog, DialogItem* item)
{
    EditState* s = State(item);
    s->focused = 1;
    s->selected = 1;
    s->cursor = TextLength(s);
    // A focus that arrives again takes a fresh copy of the text as it stands now.
    MemFree(s->restore);
    s->restore = MemStrDup(s->text);
    s->scroll = ScrollForEnd(s);
    Redraw(dialog, item);
    return 1;
}

int16_t KillFocus(Dialog* dialog, DialogItem* item)
{
    EditState* s = State(item);
    s->focused = 0;
    s->selected = 0;
    MemFree(s->restore);
    s->restore = nullptr;
    Redraw(dialog, item);
    return 1;
}

int16_t DestroyEdit(DialogItem* item)
{
    // An item whose initialisation failed has nothing to give back.
    EditState* s = State(item);
    if (s) {
        MemFree(s->restore);
        MemFree(s->text);
        MemFree(s);
    }
    item->state = nullptr;
    return 1;
}
// Keys. Each editing step returns nonzero when the key is the field's.

void DropSelection(EditState* s)
{
    if (!s->selected)
        return;
    SetEditText(s, "");
    s->selected = 0;
}

void CursorLeft(EditState* s)
{
    if (s->cursor <= 0)
        return;
    --s->cursor;
    if (s->cursor < s->scroll)
        s->scroll = s->cursor;
}

void CursorRight(EditState* s)
{
    if (s->cursor >= TextLength(s))
        return;
    ++s->cursor;
    if (s->cursor >= s->scroll + s->visible)
        ++s->scroll;
}

void RemoveAt(EditState* s, int16_t at)
{
    std::memmove(s->text + at, s->text + at + 1, std::strlen(s->text + at + 1) + 1);
}

void Backspace(EditState* s)
{
    DropSelection(s);
    if (s->cursor <= 0)
        return;
    RemoveAt(s, static_cast<int16_t>(s->cursor - 1));
    CursorLeft(s);
}

void Delete(EditState* s)
{
    DropSelection(s);
    if (s->cursor < TextLength(s))
        RemoveAt(s, s->cursor);
}

// Esc undoes every change since the focus came; once the text is selected again, Esc is the
// dialog's. Without a copy (its allocation was refused) the text stays as it is.
int16_t Restore(EditState* s)
{
    if (s->selected)
        return 0;
    SetEditText(s, s->restore ? s->restore : s->text);
    s->selected = 1;
    return 1;
}

void End(EditState* s)
{
    s->cursor = TextLength(s);
    s->scroll = ScrollForEnd(s);
}

void Cut(EditState* s)
{
    ClipboardCopy(s->text);
    s->text[0] = '\0';
    s->cursor = 0;
    s->scroll = 0;
}

// The clip's bytes replace the text whole; without a clip the text stays and the cursor goes to
// its end all the same.
void Paste(EditState* s)
{
    ClipboardPaste(s->text, static_cast<uint16_t>(NonNegative(s->length - 1)));
    SetEditText(s, s->text);
}

// A full field swallows the character: the key is still the field's, so it never reaches the
// dialog as a hotkey.
void Type(EditState* s, char c)
{
    DropSelection(s);
    const int16_t n = TextLength(s);
    if (n >= s->length - 1)
        return;
    if (EditInsertMode) {
        std::memmove(s->text + s->cursor + 1, s->text + s->cursor, static_cast<size_t>(n - s->cursor + 1));
        s->text[s->cursor] = c;
    } else {
        s->text[s->cursor] = c;
        if (s->cursor == n)
            s->text[n + 1] = '\0';
    }
    CursorRight(s);
}

// The field's key table; 0 for a key that is not the field's.
int16_t EditKey(EditState* s, uint16_t key)
{
    const uint16_t k = ReduceKey(key);
    switch (k) {
    case KEY_BACKSPACE: Backspace(s); break;
    case KEY_ESC: return Restore(s);
    case KEY_HOME: s->cursor = 0; s->scroll = 0; break;
    case KEY_LEFT: CursorLeft(s); break;
    case KEY_RIGHT: CursorRight(s); break;
    case KEY_END: End(s); break;
    case KEY_INS: EditInsertMode = EditInsertMode ? 0 : 1; break;
    case KEY_DEL: Delete(s); break;
    case KEY_CUT: Cut(s); break;
    case KEY_COPY: ClipboardCopy(s->text); return 1;   // the selection stays
    case KEY_PASTE: Paste(s); break;
    default:
        if (k < 0x20 || k > 0xFF)
            return 0;
        Type(s, static_cast<char>(k));
        break;
    }
    s->selected = 0;
    return 1;
}
}  // namespace

int16_t IhEdit(uint16_t message, uint16_t a, ItemArg b, Dialog* dialog, DialogItem* item)
{
    switch (message) {
    case IM_INIT: return InitEdit(a, item);
    case IM_DRAW: return DrawEdit(dialog, item);
    case IM_SET: return SetEdit(a, b, dialog, item);
    case IM_KEY:
        if (!EditKey(State(item), a))
            return KEY_IGNORED;
        Redraw(dialog, item);
        return KEY_USED;
    case IM_SETFOCUS: return SetFocus(dialog, item);
    case IM_KILLFOCUS: return KillFocus(dialog, item);
    case IM_GET: return GetEdit(a, b, item);
    case IM_DESTROY: return DestroyEdit(item);
    default: return 0;
    }
}
