#include "msgbox/msgbox.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dialog/dialog.h"
#include "dialog/text.h"
#include "gfx/graph.h"
#include "items/button.h"
#include "items/edit.h"
#include "keys/keys.h"
#include "sys/mem.h"

namespace {
constexpr uint16_t kFont = FONT_10X11;
constexpr uint16_t kTextSize = 1024;
constexpr int16_t kMaxLines = 10;
constexpr int16_t kMaxButtons = 5;
constexpr int16_t kFKeys = 10;

// The strip the function-key bar covers.
constexpr int16_t kBarX1 = 31, kBarY1 = 190, kBarX2 = 639, kBarY2 = 199;

int16_t Max(int16_t a, int16_t b) { return a > b ? a : b; }
int16_t Width(const char* s) { return s ? TextWidthHook(kFont, s) : 0; }

// One record and one row of items serve every box, so boxes do not nest.
DialogItem boxItems[1 + kMaxButtons] = {
    {0, 0, 0, 0, 0, nullptr, nullptr, IhEdit, sizeof(EditState), nullptr},
    {0, 0, 0, 0, 0, nullptr, nullptr, IhButton, sizeof(ButtonState), nullptr},
    {0, 0, 0, 0, 0, nullptr, nullptr, IhButton, sizeof(ButtonState), nullptr},
    {0, 0, 0, 0, 0, nullptr, nullptr, IhButton, sizeof(ButtonState), nullptr},
    {0, 0, 0, 0, 0, nullptr, nullptr, IhButton, sizeof(ButtonState), nullptr},
    {0, 0, 0, 0, 0, nullptr, nullptr, IhButton, sizeof(ButtonState), nullptr},
};
Dialog box = {0, 0, 0, -1, 0, nullptr, DefDialogProc, nullptr, nullptr, -1};

// What one call owns and works out.
struct Box {
    char* text = nullptr;
    char* buttonCopy = nullptr;
    char* lines[kMaxLines] = {};
    int16_t lineCount = 0;
    char* buttons[kMaxButtons] = {};
    int16_t buttonCount = 0;
    bool hasInput = false;
    const char* label = nullptr;
    char* value = nullptr;
    const char* fkeyLabels[kFKeys] = {};
    char* ownedLabels[kFKeys] = {};
    int16_t fkeyMap[kFKeys];
    bool showBar = false;
    int16_t defaultButton = -1;
    int16_t rowWidth = 0;
    int16_t width = 0, height = 0;
    uint8_t* strip = nullptr;
};

// A bounded formatter: a text longer than the buffer is cut, never written past it.
void FormatText(Box& b, const char* format, va_list args)
{
    if (!format)
        return;
    b.text = static_cast<char*>(MemAlloc(kTextSize));
    if (b.text)
        std::vsnprintf(b.text, kTextSize, format, args);
}

// The field takes the last line for its value and the one before for its label.
void TakeInputLines(Box& b)
{
    if (!b.hasInput)
        return;
    if (b.lineCount > 0)
        b.value = b.lines[--b.lineCount];
    if (b.lineCount > 0)
        b.label = b.lines[--b.lineCount];
}

// The number after "[F", minus 1; no digits give -1. Long numbers stop growing, as every one
// past 10 binds nothing anyway.
int16_t FKeyIndex(const char* digits)
{
    int value = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits) {
        if (value < 1000)
            value = value * 10 + (*digits - '0');
    }
    return Coord(value - 1);
}

// The key's label: after the first ":" up to the next "]", else the visible text; leading
// blanks skipped, stored as plain text. A later binding of the same key replaces this one.
void BindKey(Box& b, int16_t key, int16_t button, char* afterF, const char* visible)
{
    const char* label = visible;
    if (char* colon = std::strchr(afterF, ':')) {
        if (char* close = std::strchr(colon + 1, ']'))
            *close = '\0';
        label = colon + 1;
    }
    while (*label == ' ')
        ++label;
    char* copy = MemStrDup(label);
    if (copy)
        StripHotkey(copy, copy);
    MemFree(b.ownedLabels[key]);
    b.ownedLabels[key] = copy;
    b.fkeyLabels[key] = copy;
    b.fkeyMap[key] = button;
}

void ParseButton(Box& b, int16_t i)
{
    char* t = b.buttons[i];
    if (*t == '!') {
        b.buttons[i] = ++t;
        b.defaultButton = i;
    }
    char* open = std::strchr(t, '[');
    if (open && open[1] == 'F') {
        b.showBar = true;
        *open = '\0';
        const int16_t key = FKeyIndex(open + 2);
        if (key >= 0 && key < kFKeys)
            BindKey(b, key, i, open + 2, t);
    }
    b.rowWidth = Coord(b.rowWidth + Width(t) + 8);
}

void Parse(Box& b, const char* buttons)
{
    if (buttons)
        b.buttonCopy = MemStrDup(buttons);
    b.lineCount = SplitBar(b.lines, b.text, kMaxLines);
    b.buttonCount = SplitBar(b.buttons, b.buttonCopy, kMaxButtons);
    TakeInputLines(b);
    b.fkeyLabels[8] = "Cancel";
    b.fkeyLabels[9] = "OK";
    for (int16_t& m : b.fkeyMap)
        m = -1;
    b.defaultButton = b.buttonCount > 0 ? 0 : -1;
    for (int16_t i = 0; i < b.buttonCount; ++i)
        ParseButton(b, i);
}

void Measure(Box& b, const char* title)
{
    const int16_t fh = TextHeightHook(kFont);
    int h = (fh + 4) * b.lineCount + 8;
    if (title)
        h += fh + 4;
    if (b.hasInput)
        h += fh + 6;
    if (b.buttonCount > 0)
        h += fh + 12;
    int16_t lineW = 0;
    for (int16_t i = 0; i < b.lineCount; ++i)
        lineW = Max(lineW, Width(b.lines[i]));
    if (b.hasInput)
        lineW = Max(lineW, Coord(Width(b.label) + Width(b.value) + 48));
    b.height = Coord(h);
    b.width = Coord(Max(Max(Width(title), b.rowWidth), Coord(lineW + 4)) + 8);
}

void PlaceItems(Box& b)
{
    const int16_t fh = TextHeightHook(kFont);
    const int16_t top = Coord((fh + 4) * b.lineCount + 4);
    boxItems[0] = DialogItem{4, top, Coord(b.width - 12), Coord(fh + 6), 0, b.label, nullptr,
                             IhEdit, sizeof(EditState), nullptr};
    const int16_t rowY = Coord(top + (b.hasInput ? fh + 6 : 0));
    int16_t x = Coord((b.width - b.rowWidth) / 2);
    for (int16_t i = 0; i < b.buttonCount; ++i) {
        const int16_t w = Coord(Width(b.buttons[i]) + 4);
        const uint32_t flags = i == b.defaultButton ? ITEM_DEFAULT : 0;
        boxItems[1 + i] = DialogItem{x, rowY, w, Coord(fh + 8), flags, b.buttons[i], nullptr,
                                     IhButton, sizeof(ButtonState), nullptr};
        x = Coord(x + w + 4);
    }
    box.width = b.width;
    box.height = b.height;
    box.flags = 0;
    box.initialFocus = b.hasInput ? 0 : b.defaultButton;
    box.items = b.hasInput ? &boxItems[0] : &boxItems[1];
    box.itemCount = Coord(b.buttonCount + (b.hasInput ? 1 : 0));
    box.proc = DefDialogProc;
    box.window = nullptr;
    box.userData = nullptr;
}

// The value's trailing blanks go; a value of blanks keeps its first one.
void TrimValue(char* value)
{
    size_t n = std::strlen(value);
    while (n > 1 && value[n - 1] == ' ')
        value[--n] = '\0';
}

void ShowBox(Box& b, const char* title)
{
    const int16_t fh = TextHeightHook(kFont);
    if (b.value) {
        TrimValue(b.value);
        SetItem(&box, 0, EF_SETTEXT, ArgPtr(b.value));
    }
    ShowDialog(&box, Coord((640 - b.width) / 2), Coord((200 - b.height) / 2), title);
    if (!box.window)
        return;
    for (int16_t i = 0; i < b.lineCount; ++i)
        WindowText(box.window, 4, Coord((fh + 4) * i + 4), b.lines[i]);
}

// A bound function key presses its button whatever has the focus.
int16_t RunBox(Box& b)
{
    const int16_t shift = b.hasInput ? 1 : 0;
    int16_t r;
    do {
        uint16_t key = 0;
        r = HandleDialog(&box, &key);
        for (int16_t i = 0; i < kFKeys; ++i) {
            if (b.fkeyMap[i] >= 0 && key == FKeyCodes[i])
                r = Coord(b.fkeyMap[i] + shift);
        }
    } while (r < DLG_CANCEL);
    return r;
}

void FreeBox(Box& b)
{
    for (char* label : b.ownedLabels)
        MemFree(label);
    MemFree(b.buttonCopy);
    MemFree(b.text);
}
}  // namespace

int16_t SplitBar(char** pieces, char* text, int16_t max)
{
    if (!text || !*text)
        return 0;
    int16_t count = 0;
    for (char* piece = text;;) {
        char* bar = std::strchr(piece, '|');
        if (bar)
            *bar = '\0';
        if (count < max)
            pieces[count++] = piece;
        if (!bar)
            return count;
        piece = bar + 1;
    }
}

int16_t MessageBox(const char* title, const char* format, char* input, const char* buttons, ...)
{
    Box b;
    b.hasInput = input != nullptr;
    va_list args;
    va_start(args, buttons);
    FormatText(b, format, args);
    va_end(args);
    Parse(b, buttons);
    Measure(b, title);
    PlaceItems(b);
    if (b.showBar) {
        b.strip = SaveImage(kBarX1, kBarY1, kBarX2, kBarY2, nullptr);
        DrawFKeyBar(b.fkeyLabels);
    }
    // Only a memory hook that gives up can make the items fail; the box then counts as cancelled.
    int16_t r = DLG_CANCEL;
    if (InitDialog(&box)) {
        ShowBox(b, title);
        r = RunBox(b);
        if (b.hasInput)
            GetItem(&box, 0, EF_GETTEXT, input);
    }
    CloseDialog(&box);
    if (b.strip) {
        RestoreImage(kBarX1, kBarY1, 0, b.strip);
        MemFree(b.strip);
    }
    FreeBox(b);
    return b.hasInput && r > 0 ? Coord(r - 1) : r;
}

int16_t AskYesNo(const char* question)
{
    const int16_t r = MessageBox(question, " ", nullptr, " &Yes [F3]| &No  [F6]");
    return r == 0 || r == DLG_ACCEPT ? 1 : 0;
}

Dialog* MessageBoxDialog() { return &box; }
