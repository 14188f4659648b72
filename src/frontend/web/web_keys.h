// The browser's keyboard events as the BIOS key codes of the palmtop's keyboard, mapped as the
// window maps SDL's. Plain C++ over the event's fields, so it is checked without a browser.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

// A KeyboardEvent's key and code (UTF-8) and its modifier states.
struct WebKeyEvent {
    std::string_view key;
    std::string_view code;
    bool shift = false, ctrl = false, alt = false, meta = false, altGraph = false;
};

enum class WebKeyUse {
    Browser,     // not a palmtop key: the browser keeps its meaning
    Palmtop,     // the palmtop's codes are in *out; the browser must not act on it as well
    Clipboard,   // cut, copy or paste, in *out: it comes with the browser's clipboard event
};

WebKeyUse TranslateWebKey(const WebKeyEvent& event, std::vector<uint16_t>* out);
