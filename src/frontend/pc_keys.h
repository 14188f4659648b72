// BIOS key codes as a PC keyboard with the US layout produces them: scan code high, character
// low. Header only, shared by the window and the terminal view.
#pragma once
#include <cstdint>

namespace pckeys {

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kPgDn = 0x5100;
constexpr uint16_t kIns = 0x5200;
constexpr uint16_t kDel = 0x5300;
constexpr uint16_t kF1 = 0x3B00;   // F1-F10 follow one another: 3B00h-4400h
constexpr uint16_t kCut = 0xD400;
constexpr uint16_t kCopy = 0xD500;
constexpr uint16_t kPaste = 0xD600;

constexpr uint16_t FunctionKey(int n) { return static_cast<uint16_t>(kF1 + ((n - 1) << 8)); }

// The scan code of the key that types an ASCII character on a US keyboard, 0 for others
// (the BIOS gives 0 for characters typed with Alt and the numeric keypad).
constexpr uint8_t UsScanCode(uint8_t ch)
{
    constexpr const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    constexpr const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    constexpr uint8_t first[] = {0x02, 0x10, 0x1E, 0x2B};
    if (ch == ' ')
        return 0x39;
    for (int r = 0; r < 4; ++r)
        for (int i = 0; rows[r][i]; ++i)
            if (rows[r][i] == ch || shifted[r][i] == ch)
                return static_cast<uint8_t>(first[r] + i);
    return 0;
}

// What the BIOS returns for a typed character (20h-FFh).
constexpr uint16_t CharKey(uint8_t ch) { return static_cast<uint16_t>(UsScanCode(ch) << 8 | ch); }

// Alt with a letter or digit: the key's scan code and no character; Alt+1..9 are 78h..80h and
// Alt+0 81h, as the BIOS gives them. 0 for anything else.
constexpr uint16_t AltKey(char ch)
{
    if (ch >= 'A' && ch <= 'Z')
        ch = static_cast<char>(ch - 'A' + 'a');
    if (ch >= 'a' && ch <= 'z')
        return static_cast<uint16_t>(UsScanCode(static_cast<uint8_t>(ch)) << 8);
    if (ch == '0')
        return 0x8100;
    if (ch >= '1' && ch <= '9')
        return static_cast<uint16_t>((ch - '1' + 0x78) << 8);
    return 0;
}

}  // namespace pckeys
