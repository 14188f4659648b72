#include "frontend/sdl/sdl_keys.h"

#include <string_view>

#include "machine/codepage/cp437.h"
#include "frontend/pc_keys.h"

namespace {

// Keys that have a code of their own whatever the modifiers, as the program compares them.
uint16_t PlainKey(SDL_Keycode sym, bool numLock)
{
    switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return pckeys::kEnter;
    case SDLK_ESCAPE: return pckeys::kEsc;
    case SDLK_BACKSPACE: return pckeys::kBackspace;
    case SDLK_UP: return pckeys::kUp;
    case SDLK_DOWN: return pckeys::kDown;
    case SDLK_LEFT: return pckeys::kLeft;
    case SDLK_RIGHT: return pckeys::kRight;
    case SDLK_HOME: return pckeys::kHome;
    case SDLK_END: return pckeys::kEnd;
    case SDLK_PAGEUP: return pckeys::kPgUp;
    case SDLK_PAGEDOWN: return pckeys::kPgDn;
    case SDLK_INSERT: return pckeys::kIns;
    case SDLK_DELETE: return pckeys::kDel;
    default: break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10)
        return pckeys::FunctionKey(sym - SDLK_F1 + 1);
    if (numLock)
        return 0;   // the keypad types digits then, and they arrive as text
    switch (sym) {
    case SDLK_KP_8: return pckeys::kUp;
    case SDLK_KP_2: return pckeys::kDown;
    case SDLK_KP_4: return pckeys::kLeft;
    case SDLK_KP_6: return pckeys::kRight;
    case SDLK_KP_7: return pckeys::kHome;
    case SDLK_KP_1: return pckeys::kEnd;
    case SDLK_KP_9: return pckeys::kPgUp;
    case SDLK_KP_3: return pckeys::kPgDn;
    case SDLK_KP_0: return pckeys::kIns;
    case SDLK_KP_PERIOD: return pckeys::kDel;
    default: return 0;
    }
}

// The palmtop's cut, copy and paste keys, reached with either common PC convention.
uint16_t ClipboardKey(SDL_Keycode sym, uint16_t mod)
{
    bool ctrl = mod & KMOD_CTRL, shift = mod & KMOD_SHIFT;
    if (ctrl && !shift) {
        if (sym == SDLK_x) return pckeys::kCut;
        if (sym == SDLK_c || sym == SDLK_INSERT) return pckeys::kCopy;
        if (sym == SDLK_v) return pckeys::kPaste;
    }
    if (shift && !ctrl) {
        if (sym == SDLK_DELETE) return pckeys::kCut;
        if (sym == SDLK_INSERT) return pckeys::kPaste;
    }
    return 0;
}

}  // namespace

void SdlKeyTranslator::Translate(const SDL_Event& event, std::vector<uint16_t>* out)
{
    if (event.type == SDL_KEYDOWN)
        KeyDown(event.key.keysym, out);
    else if (event.type == SDL_TEXTINPUT)
        TextInput(event.text.text, out);
}

void SdlKeyTranslator::KeyDown(const SDL_Keysym& key, std::vector<uint16_t>* out)
{
    uint16_t mod = key.mod;
    bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL;
    textBlocked_ = alt || ctrl;
    if (uint16_t clip = ClipboardKey(key.sym, mod)) {
        out->push_back(clip);
        return;
    }
    if (key.sym == SDLK_TAB) {
        out->push_back((mod & KMOD_SHIFT) ? pckeys::kShiftTab : pckeys::kTab);
        return;
    }
    if (uint16_t plain = PlainKey(key.sym, mod & KMOD_NUM)) {
        out->push_back(plain);
        return;
    }
    // Alt with a letter or digit is a hotkey; the key's own character names it, so a
    // non-US layout still reaches the letter printed on the key.
    if (alt && key.sym < 128)
        if (uint16_t code = pckeys::AltKey(static_cast<char>(key.sym)))
            out->push_back(code);
}

void SdlKeyTranslator::TextInput(const char* text, std::vector<uint16_t>* out)
{
    if (textBlocked_)
        return;
    std::string_view s(text);
    for (size_t pos = 0; pos < s.size();) {
        int ch = Cp437FromUnicode(NextUtf8(s, &pos));
        if (ch >= 0)
            out->push_back(pckeys::CharKey(static_cast<uint8_t>(ch)));
    }
}
