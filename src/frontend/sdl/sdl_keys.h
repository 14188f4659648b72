// SDL keyboard events as the BIOS key codes of the palmtop's keyboard.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <vector>

class SdlKeyTranslator {
public:
    // Appends the key codes that the event stands for (none for most events).
    void Translate(const SDL_Event& event, std::vector<uint16_t>* out);

private:
    void KeyDown(const SDL_Keysym& key, std::vector<uint16_t>* out);
    void TextInput(const char* text, std::vector<uint16_t>* out);

    // SDL on X11 also sends the character of Alt+letter and Ctrl+letter as text; those keys
    // are whole BIOS codes of their own, so their text must not type a letter as well.
    bool textBlocked_ = false;
};
