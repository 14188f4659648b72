// The headless front end's key script: key names, Alt keys, quoted text, raw codes and
// screenshots, separated by white space; names are case-insensitive.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KeyStep {
    enum Kind : uint8_t { KEY, SHOT } kind;
    uint16_t key;          // KEY: the BIOS key code, scan code high, character low
    std::string file;      // SHOT: where the screen goes, as a PNG
};

// The steps of a script; false with the first token it does not know in *badToken.
bool ParseKeyScript(std::string_view script, std::vector<KeyStep>* steps, std::string* badToken);

// "Enter", "S-Tab", "F10", "A-r", "0x1C0D" ...: false for anything else.
bool KeyTokenCode(std::string_view token, uint16_t* code);

// A typed character with the scan code of its US keyboard key (0 where there is none).
uint16_t CharKeyCode(char c);

// The machine's end for a script it cannot use: "envtune: <message>" on standard error, exit 2.
[[noreturn]] void ExitBadKeyScript(const std::string& message);
