// The page's keyboard events (KeyboardEvent.key and .code with the modifier states, as the
// browser reports them) against the BIOS codes the program expects and what the browser keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frontend/web/web_keys.h"

namespace {

// Feeds a table of browser key events through TranslateWebKey and compares two results for each
// row: the WebKeyUse it returns and the codes it leaves in the output vector. The modifiers are
// separate bits, so a row joins them with | and the loop takes them apart again into the event's
// flags. The checks are EXPECT, so a failing row names itself by its text and the later rows still
// run.
enum Mods { NONE = 0, SHIFT = 1, CTRL = 2, ALT = 4, META = 8, ALTGR = 16 };

// An empty want means that no code may come out. It is checked apart from use: the euro sign is
// Palmtop with no codes, so the key is taken but types nothing.
struct Case {
    const char* text;
    const char* key;
    // The key's physical place, which the layout does not change: Option+R gives the key as a
    // sign, and only KeyR here leads to 0x1300.
    const char* code;
    int mods;
    WebKeyUse use;
    std::vector<uint16_t> want;
};

TEST(WebKeys, EventsAndTheirCodes)
{
    const WebKeyUse B = WebKeyUse::Browser, P = WebKeyUse::Palmtop, C = WebKeyUse::Clipboard;
    // The high byte is the scan code and the low byte the character: "a" is 0x1E61, and Shift
    // changes only the low byte, to 0x41. Cursor and function keys have 0 as the low byte.
    const Case cases[] = {
        {"a letter", "a", "KeyA", NONE, P, {0x1E61}},
        {"a capital", "A", "KeyA", SHIFT, P, {0x1E41}},
        {"a digit", "7", "Digit7", NONE, P, {0x0837}},
        {"space", " ", "Space", NONE, P, {0x3920}},
        {"an accented letter in code page 437", "\xC3\xA9", "Digit2", NONE, P, {0x0082}},
        {"a character the page lacks is taken and dropped", "\xE2\x82\xAC", "KeyE", ALTGR | CTRL | ALT, P, {}},
        {"AltGr with Ctrl and Alt types its character", "@", "KeyQ", ALTGR | CTRL | ALT, P, {0x0340}},
        {"Enter", "Enter", "Enter", NONE, P, {0x1C0D}},
        {"the keypad's Enter", "Enter", "NumpadEnter", NONE, P, {0x1C0D}},
        {"Esc", "Escape", "Escape", NONE, P, {0x011B}},
        {"Backspace", "Backspace", "Backspace", NONE, P, {0x0E08}},
        {"Tab", "Tab", "Tab", NONE, P, {0x0F09}},
        {"Shift+Tab", "Tab", "Tab", SHIFT, P, {0x0F00}},
        {"Up", "ArrowUp", "ArrowUp", NONE, P, {0x4800}},
        {"the keypad's 8 without Num Lock", "ArrowUp", "Numpad8", NONE, P, {0x4800}},
        {"the keypad's 8 with Num Lock", "8", "Numpad8", NONE, P, {0x0938}},
        {"PgDn", "PageDown", "PageDown", NONE, P, {0x5100}},
        {"Del", "Delete", "Delete", NONE, P, {0x5300}},
        {"Ins", "Insert", "Insert", NONE, P, {0x5200}},
        {"F1", "F1", "F1", NONE, P, {0x3B00}},
        {"F5, the browser's reload", "F5", "F5", NONE, P, {0x3F00}},
        {"F10", "F10", "F10", NONE, P, {0x4400}},
        {"F11 stays the browser's", "F11", "F11", NONE, B, {}},
        {"F12 stays the browser's", "F12", "F12", NONE, B, {}},
        {"Alt+R, a hotkey", "r", "KeyR", ALT, P, {0x1300}},
        {"Alt+Shift+R", "R", "KeyR", ALT | SHIFT, P, {0x1300}},
        {"Alt+1", "1", "Digit1", ALT, P, {0x7800}},
        {"Alt+0", "0", "Digit0", ALT, P, {0x8100}},
        {"Option+R on a Mac names the key by its place", "\xC2\xAE", "KeyR", ALT, P, {0x1300}},
        {"Alt with a sign is the browser's", "-", "Minus", ALT, B, {}},
        {"Ctrl+X cuts", "x", "KeyX", CTRL, C, {0xD400}},
        {"Ctrl+C copies", "c", "KeyC", CTRL, C, {0xD500}},
        {"Ctrl+C with Caps Lock", "C", "KeyC", CTRL, C, {0xD500}},
        {"Ctrl+Ins copies", "Insert", "Insert", CTRL, C, {0xD500}},
        {"Ctrl+V pastes", "v", "KeyV", CTRL, C, {0xD600}},
        {"Shift+Del cuts", "Delete", "Delete", SHIFT, C, {0xD400}},
        {"Shift+Ins pastes", "Insert", "Insert", SHIFT, C, {0xD600}},
        {"Ctrl+Shift+C stays the browser's", "C", "KeyC", CTRL | SHIFT, B, {}},
        {"Ctrl+R stays the browser's reload", "r", "KeyR", CTRL, B, {}},
        {"Cmd+C on a Mac is the browser's copy", "c", "KeyC", META, B, {}},
        {"a modifier alone", "Shift", "ShiftLeft", SHIFT, B, {}},
        {"a dead key", "Dead", "BracketLeft", NONE, B, {}},
        {"an unknown key", "Unidentified", "", NONE, B, {}},
        {"an empty key", "", "", NONE, B, {}},
        {"a malformed key", "\xFF", "", NONE, P, {}},
        {"F0 is no key", "F0", "", NONE, B, {}},
        {"F01 is no key", "F01", "", NONE, B, {}},
    };
    for (const Case& c : cases) {
        // The flags are set by position, so their order must follow WebKeyEvent's fields. ALTGR |
        // CTRL | ALT is 22 and gives false, true, true, false, true.
        WebKeyEvent e{c.key, c.code, (c.mods & SHIFT) != 0, (c.mods & CTRL) != 0, (c.mods & ALT) != 0,
                      (c.mods & META) != 0, (c.mods & ALTGR) != 0};
        std::vector<uint16_t> out;
        EXPECT_EQ(TranslateWebKey(e, &out), c.use) << c.text;
        // Compared for Browser rows too, so a key left to the browser must not also reach the
        // program.
        EXPECT_EQ(out, c.want) << c.text;
    }
}

}  // namespace
