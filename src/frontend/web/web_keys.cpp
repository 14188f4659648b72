#include "frontend/web/web_keys.h"

#include "machine/codepage/cp437.h"
#include "frontend/pc_keys.h"

namespace {

// Keys that have a code of their own whatever the modifiers, as the program compares them. The
// browser names the keypad's keys by what they do, so Num Lock is already taken into account.
uint16_t PlainKey(std::string_view key)
{
    struct Name {
        std::string_view name;
        uint16_t code;
    };
    static constexpr Name names[] = {
        {"Enter", pckeys::kEnter}, {"Escape", pckeys::kEsc}, {"Backspace", pckeys::kBackspace},
        {"ArrowUp", pckeys::kUp}, {"ArrowDown", pckeys::kDown}, {"ArrowLeft", pckeys::kLeft},
        {"ArrowRight", pckeys::kRight}, {"Home", pckeys::kHome}, {"End", pckeys::kEnd},
        {"PageUp", pckeys::kPgUp}, {"PageDown", pckeys::kPgDn}, {"Insert", pckeys::kIns},
        {"Delete", pckeys::kDel},
    };
    for (const Name& n : names)
        if (key == n.name)
            return n.code;
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        for (char c : key.substr(1))
            n = (c >= '0' && c <= '9') ? n * 10 + (c - '0') : -1000;
        if (n >= 1 && n <= 10 && key[1] != '0')
            return pckeys::FunctionKey(n);
    }
    return 0;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The palmtop's cut, copy and paste keys, reached with either common PC convention.
uint16_t ClipboardKey(const WebKeyEvent& e)
{
    char letter = e.key.size() == 1 ? Lower(e.key[0]) : 0;
    if (e.ctrl && !e.shift && !e.alt) {
        if (letter == 'x') return pckeys::kCut;
        if (letter == 'c' || e.key == "Insert") return pckeys::kCopy;
        if (letter == 'v') return pckeys::kPaste;
    }
    if (e.shift && !e.ctrl && !e.alt) {
        if (e.key == "Delete") return pckeys::kCut;
        if (e.key == "Insert") return pckeys::kPaste;
    }
    return 0;
}

// Alt with a letter or digit is a hotkey. The key's own character names it, so a non-US layout
// still reaches the letter printed on the key; where Alt changes the character (Option on a
// Mac), the key's place on a US keyboard names it instead.
uint16_t HotKey(const WebKeyEvent& e)
{
    if (e.key.size() == 1)
        if (uint16_t code = pckeys::AltKey(e.key[0]))
            return code;
    if (e.code.size() == 4 && (e.code.substr(0, 3) == "Key"))
        return pckeys::AltKey(e.code[3]);
    if (e.code.size() == 6 && e.code.substr(0, 5) == "Digit")
        return pckeys::AltKey(e.code[5]);
    return 0;
}

// A key that types one character: its code page 437 byte, or nothing for the page lacks it.
WebKeyUse Character(std::string_view key, std::vector<uint16_t>* out)
{
    if (key.empty())
        return WebKeyUse::Browser;
    size_t pos = 0;
    char32_t cp = NextUtf8(key, &pos);
    if (pos != key.size())
        return WebKeyUse::Browser;   // a named key ("Shift", "PrintScreen", ...)
    int ch = Cp437FromUnicode(cp);
    if (ch < 0)
        return WebKeyUse::Palmtop;   // typed, but nothing the palmtop shows: ignored
    out->push_back(pckeys::CharKey(static_cast<uint8_t>(ch)));
    return WebKeyUse::Palmtop;
}

}  // namespace

WebKeyUse TranslateWebKey(const WebKeyEvent& e, std::vector<uint16_t>* out)
{
    if (e.meta)
        return WebKeyUse::Browser;   // the desktop's own shortcuts (Cmd on a Mac, the Super key)
    if (uint16_t clip = ClipboardKey(e)) {
        out->push_back(clip);
        return WebKeyUse::Clipboard;
    }
    if (e.key == "Tab") {
        out->push_back(e.shift ? pckeys::kShiftTab : pckeys::kTab);
        return WebKeyUse::Palmtop;
    }
    if (uint16_t plain = PlainKey(e.key)) {
        out->push_back(plain);
        return WebKeyUse::Palmtop;
    }
    // AltGr types characters; on some systems it reports itself as Ctrl and Alt together.
    bool typing = e.altGraph || (!e.ctrl && !e.alt);
    if (!typing && e.alt && !e.ctrl) {
        uint16_t code = HotKey(e);
        if (!code)
            return WebKeyUse::Browser;
        out->push_back(code);
        return WebKeyUse::Palmtop;
    }
    if (!typing)
        return WebKeyUse::Browser;   // Ctrl+letter: the browser's shortcuts (reload, new tab, ...)
    return Character(e.key, out);
}
