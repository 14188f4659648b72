// The system's only source of keys: injected key strings first, then the BIOS.
#pragma once
#include <cstdint>

constexpr uint16_t KEY_BACKSPACE = 8;
constexpr uint16_t KEY_TAB = 9;
constexpr uint16_t KEY_ENTER = 13;
constexpr uint16_t KEY_ESC = 27;
constexpr uint16_t KEY_SPACE = 32;
constexpr uint16_t KEY_SHIFT_TAB = 0x0F00;
constexpr uint16_t KEY_F1 = 0x3B00;
constexpr uint16_t KEY_F9 = 0x4300;
constexpr uint16_t KEY_F10 = 0x4400;
constexpr uint16_t KEY_HOME = 0x4700;
constexpr uint16_t KEY_UP = 0x4800;
constexpr uint16_t KEY_PGUP = 0x4900;
constexpr uint16_t KEY_LEFT = 0x4B00;
constexpr uint16_t KEY_RIGHT = 0x4D00;
constexpr uint16_t KEY_END = 0x4F00;
constexpr uint16_t KEY_DOWN = 0x5000;
constexpr uint16_t KEY_PGDN = 0x5100;
constexpr uint16_t KEY_INS = 0x5200;
constexpr uint16_t KEY_DEL = 0x5300;
constexpr uint16_t KEY_CUT = 0xD400;
constexpr uint16_t KEY_COPY = 0xD500;
constexpr uint16_t KEY_PASTE = 0xD600;

extern const uint16_t FKeyCodes[10];

// A consumer compares a key by its character when it has one, else by its whole code.
inline uint16_t ReduceKey(uint16_t key) { return (key & 0xFF) ? (key & 0xFF) : key; }

void PushKeys(const uint16_t* keys);
int16_t KeyReady();
uint16_t GetKey();
uint16_t AltKeyCode(int ch);

// Test seam: an empty injected-key stack.
void ResetKeys();
