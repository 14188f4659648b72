// The key stream fuzz target's world: how bytes become BIOS keys, the key source that hands
// them to the program one wait at a time, and the checks every dialog must pass between keys.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dialog/dialog.h"
#include "items/edit.h"
#include "items/line.h"
#include "items/listbox.h"
#include "machine/devices/keyboard.h"
#include "machine/machine.h"

namespace keyworld {

[[noreturn]] inline void Fail(const char* what, const char* dialogName, int item, long keyNumber)
{
    std::fprintf(stderr, "key stream: %s (dialog %s, item %d, after key %ld)\n", what, dialogName, item, keyNumber);
    std::abort();
}

// Bytes 00h-1Fh: the named keys the dialogs use; 20h-7Eh: the character with its usual scan
// code; 7Fh: a raw 16-bit code in the next two bytes (high byte first); 80h-9Fh: Alt with a
// letter or digit; A0h-FFh: the 8-bit character itself.
constexpr uint16_t kNamedKeys[32] = {
    0x1C0D, 0x011B, 0x0F09, 0x0F00, 0x0E08, 0x3920, 0x4800, 0x5000,   // Enter Esc Tab S-Tab BS Space Up Down
    0x4B00, 0x4D00, 0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300,   // Left Right Home End PgUp PgDn Ins Del
    0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00, 0x4000, 0x4100, 0x4200,   // F1-F8
    0x4300, 0x4400, 0xD400, 0xD500, 0xD600, 0x000D, 0xE00D, 0x2308,   // F9 F10 cut copy paste, bare Enter, pad Enter, Ctrl+H
};
constexpr uint16_t kAltKeys[32] = {
    0x1E00, 0x3000, 0x2E00, 0x2000, 0x1200, 0x2100, 0x2200, 0x2300, 0x1700, 0x2400, 0x2500,
    0x2600, 0x3200, 0x3100, 0x1800, 0x1900, 0x1000, 0x1300, 0x1F00, 0x1400, 0x1600, 0x2F00,
    0x1100, 0x2D00, 0x1500, 0x2C00,   // Alt+A to Alt+Z
    0x8100, 0x7800, 0x7900, 0x7A00, 0x7B00, 0x7C00,   // Alt+0 to Alt+5
};
constexpr uint8_t kRawEscape = 0x7F;

// The scan code a PC keyboard sends with a printable character; 0 for the rest.
inline uint8_t ScanOf(uint8_t ch)
{
    static const char row1[] = "1234567890-=", row2[] = "qwertyuiop[]", row3[] = "asdfghjkl;'`";
    static const char row4[] = "zxcvbnm,./";
    uint8_t lower = static_cast<uint8_t>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (const char* p = std::strchr(row1, lower); p && lower)
        return static_cast<uint8_t>(0x02 + (p - row1));
    if (const char* p = std::strchr(row2, lower); p && lower)
        return static_cast<uint8_t>(0x10 + (p - row2));
    if (const char* p = std::strchr(row3, lower); p && lower)
        return static_cast<uint8_t>(0x1E + (p - row3));
    if (const char* p = std::strchr(row4, lower); p && lower)
        return static_cast<uint8_t>(0x2C + (p - row4));
    return ch == ' ' ? 0x39 : 0;
}

// The input as a stream: the runs take control bytes from it, the key source takes keys.
class Stream {
public:
    Stream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }
    uint16_t Key()
    {
        const uint8_t b = Byte();
        if (b < 0x20)
            return kNamedKeys[b];
        if (b == kRawEscape) {
            const uint16_t high = Byte();
            return static_cast<uint16_t>(high << 8 | Byte());
        }
        if (b < 0x80)
            return static_cast<uint16_t>(ScanOf(b) << 8 | b);
        if (b < 0xA0)
            return kAltKeys[b - 0x80];
        return b;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A dialog whose items the checks may read while it is initialised.
struct Watched {
    Dialog* dialog;
    const char* name;
};

// The invariants every item keeps after every handled key.
class Checker {
public:
    void Watch(Dialog* dialog, const char* name) { watched_.push_back({dialog, name}); }
    void Check(long keyNumber) const
    {
        for (const Watched& w : watched_)
            CheckDialog(w, keyNumber);
    }

private:
    static bool Initialised(const Dialog* d)
    {
        for (int16_t i = 0; i < d->itemCount; ++i)
            if (d->items[i].state)
                return true;
        return false;
    }

    static void CheckEdit(const Watched& w, int i, const EditState* s, bool hasFocus, long k)
    {
        if (!s->text || s->length < 1)
            Fail("an edit field without its text buffer", w.name, i, k);
        const size_t n = strnlen(s->text, static_cast<size_t>(s->length) + 1);
        if (n > static_cast<size_t>(s->length - 1))
            Fail("an edit field holds more than length - 1 characters", w.name, i, k);
        if (s->cursor < 0 || static_cast<size_t>(s->cursor) > n)
            Fail("an edit field's cursor outside its text", w.name, i, k);
        if (s->visible > 0 && (s->scroll < 0 || s->scroll > s->cursor || s->cursor >= s->scroll + s->visible))
            Fail("an edit field's cursor outside the shown part", w.name, i, k);
        if (w.dialog->window && (s->focused != 0) != hasFocus)
            Fail("an edit field's focus flag disagrees with the dialog's focus", w.name, i, k);
        if (s->selected && !s->focused)
            Fail("an edit field is selected without the focus", w.name, i, k);
    }

    static void CheckList(const Watched& w, int i, const ListState* s, bool hasFocus, long k)
    {
        if (s->count < 0 || (!s->textFn && (s->count > s->capacity || s->capacity % 50 != 0)))
            Fail("a list's count beyond its capacity", w.name, i, k);
        if (!s->textFn && s->capacity > 0 && !s->strings)
            Fail("a list with capacity but no array", w.name, i, k);
        if ((s->selection == -1) != (s->count == 0))
            Fail("a list's selection is -1 other than exactly when it is empty", w.name, i, k);
        if (s->count > 0 && (s->selection < 0 || s->selection >= s->count))
            Fail("a list's selection out of range", w.name, i, k);
        if (s->top < 0 || (s->count > 0 && (s->selection < s->top || s->selection >= s->top + s->rows)))
            Fail("a list's selection out of view", w.name, i, k);
        if (w.dialog->window && (s->focused != 0) != hasFocus)
            Fail("a list's focus flag disagrees with the dialog's focus", w.name, i, k);
    }

    static void CheckFocus(const Watched& w, long k)
    {
        const Dialog* d = w.dialog;
        const int f = d->focus;
        if (f == -1)
            return;
        if (f < 0 || f >= d->itemCount)
            Fail("the focus is neither -1 nor an item", w.name, f, k);
        const DialogItem& it = d->items[f];
        if (it.handler == IhLine)
            Fail("the focus is on a separator line", w.name, f, k);
        if (it.handler == IhListBox && static_cast<const ListState*>(it.state)->count == 0)
            Fail("the focus is on an empty list", w.name, f, k);
    }

    static void CheckDialog(const Watched& w, long k)
    {
        const Dialog* d = w.dialog;
        if (!Initialised(d))
            return;
        for (int16_t i = 0; i < d->itemCount; ++i) {
            const DialogItem& it = d->items[i];
            if (!it.state)
                Fail("an item without its state in an initialised dialog", w.name, i, k);
            const bool hasFocus = d->focus == i;
            if (it.handler == IhEdit)
                CheckEdit(w, i, static_cast<const EditState*>(it.state), hasFocus, k);
            else if (it.handler == IhListBox)
                CheckList(w, i, static_cast<const ListState*>(it.state), hasFocus, k);
        }
        if (d->window)
            CheckFocus(w, k);
    }

    std::vector<Watched> watched_;
};

// Gives the program the input's keys one wait at a time, checking every watched dialog before
// each. With the input used up it answers Esc and F9 in turn, which end every loop; a program
// that still waits after that many is stuck.
class KeyFeed final : public KeySource {
public:
    static constexpr long kMaxKeys = 2048;
    static constexpr int kMaxClosingKeys = 48;

    KeyFeed(Stream& stream, const Checker& checker) : stream_(stream), checker_(checker) {}
    void WaitKey() override
    {
        checker_.Check(given_);
        ++given_;
        if (!Exhausted()) {
            const uint16_t key = stream_.Key();
            if (trace_)
                std::fprintf(stderr, "key %ld: %04X\n", given_, key);
            TheMachine().Keys().Push(key);
            return;
        }
        if (++closing_ > kMaxClosingKeys)
            Fail("the program still waits for keys long after the input ended", "-", -1, given_);
        TheMachine().Keys().Push(closing_ % 2 ? 0x011B : 0x4300);
    }
    bool Exhausted() const { return stream_.Empty() || given_ > kMaxKeys; }
    long Given() const { return given_; }

private:
    Stream& stream_;
    const Checker& checker_;
    long given_ = 0;
    int closing_ = 0;
    bool trace_ = std::getenv("KEYSTREAM_TRACE") != nullptr;
};

}  // namespace keyworld
