/*
 * Turns key script text into a list of key and screenshot steps. ParseKeyScript splits the text at
 * white space and tries each token as quoted text, then as a shot, then through KeyTokenCode,
 * which knows names, Alt keys and raw hex. Quoted characters and Alt letters both get their scan
 * codes from CharKeyCode, so the keyboard rows are the single source for them.
 */
#include "frontend/headless/keyscript.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct NamedKey {
    const char* name;
    uint16_t code;
};

// Names must be in lower case here, because EqualsNoCase lowers only the script's side of the
// comparison.
const NamedKey kNamedKeys[] = {
    {"enter", 0x1C0D}, {"esc", 0x011B},  {"tab", 0x0F09},  {"s-tab", 0x0F00}, {"bs", 0x0E08},
    {"space", 0x3920}, {"up", 0x4800},   {"down", 0x5000}, {"left", 0x4B00},  {"right", 0x4D00},
    {"home", 0x4700},  {"end", 0x4F00},  {"pgup", 0x4900}, {"pgdn", 0x5100},  {"ins", 0x5200},
    {"del", 0x5300},   {"f1", 0x3B00},   {"f2", 0x3C00},   {"f3", 0x3D00},    {"f4", 0x3E00},
    {"f5", 0x3F00},    {"f6", 0x4000},   {"f7", 0x4100},   {"f8", 0x4200},    {"f9", 0x4300},
    {"f10", 0x4400},   {"cut", 0xD400},  {"copy", 0xD500}, {"paste", 0xD600},
};

// US keyboard: the characters of each key in scan code order from 02h, unshifted then shifted.
const char* const kScanRows[][2] = {
    {"1234567890-=", "!@#$%^&*()_+"},   // 02h-0Dh
    {"qwertyuiop[]", "QWERTYUIOP{}"},   // 10h-1Bh
    {"asdfghjkl;'`", "ASDFGHJKL:\"~"},  // 1Eh-29h
    {"\\zxcvbnm,./", "|ZXCVBNM<>?"},    // 2Bh-35h
};
// Scan code of the first key in each row of kScanRows; the two tables must keep the same order and
// length.
const uint8_t kScanRowStart[] = {0x02, 0x10, 0x1E, 0x2B};

bool EqualsNoCase(std::string_view a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return true;
}

// An Alt key has a scan code but a zero character byte. Digits have codes of their own: A-3 gives
// 0x78 + 2, so 0x7A00, and A-9 gives 0x8000, which A-0 follows with 0x8100. Letters keep their
// normal scan code: A-r turns 0x1372 into 0x1300.
bool AltCode(char c, uint16_t* code)
{
    if (c >= '1' && c <= '9') {
        *code = static_cast<uint16_t>((0x78 + (c - '1')) << 8);
        return true;
    }
    if (c == '0') {
        *code = 0x8100;
        return true;
    }
    if (!std::isalpha(static_cast<unsigned char>(c)))
        return false;
    *code = static_cast<uint16_t>(CharKeyCode(c) & 0xFF00);
    return true;
}

bool RawCode(std::string_view hex, uint16_t* code)
{
    // Four hex digits at most, so the value cannot overflow its 16 bits.
    if (hex.empty() || hex.size() > 4)
        return false;
    uint16_t value = 0;
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        value = static_cast<uint16_t>(value * 16 + (std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10));
    }
    *code = value;
    return true;
}

}  // namespace

uint16_t CharKeyCode(char c)
{
    // Unsigned, so that a character above 0x7F does not spread its sign into the scan code byte.
    uint8_t ch = static_cast<uint8_t>(c);
    if (c == ' ')
        return 0x3920;
    // The position in a row is added to the row's first scan code: "R" is at index 3 of the row
    // from 0x10, which gives 0x1352. The test for '\0' is needed because strchr also finds a
    // string's terminator.
    for (int row = 0; row < 4; ++row)
        for (int shift = 0; shift < 2; ++shift)
            if (const char* at = std::strchr(kScanRows[row][shift], c); at && c != '\0')
                return static_cast<uint16_t>(((kScanRowStart[row] + (at - kScanRows[row][shift])) << 8) | ch);
    return ch;
}

bool KeyTokenCode(std::string_view token, uint16_t* code)
{
    for (const NamedKey& key : kNamedKeys) {
        if (EqualsNoCase(token, key.name)) {
            *code = key.code;
            return true;
        }
    }
    if (token.size() == 3 && (token[0] == 'a' || token[0] == 'A') && token[1] == '-')
        return AltCode(token[2], code);
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        return RawCode(token.substr(2), code);
    return false;
}

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A quoted text from script[*pos] (the opening quote) to its closing quote, which must end the
// token; each character is typed with its key code.
bool QuotedText(std::string_view script, size_t* pos, std::vector<KeyStep>* steps)
{
    // Reads from the whole script, not from the token, since quoted text may contain spaces.
    size_t i = *pos + 1;
    for (; i < script.size() && script[i] != '"'; ++i) {
        char c = script[i];
        if (c == '\\') {
            // A backslash may only precede a quote or another backslash; any other pair makes the
            // text invalid.
            if (i + 1 >= script.size() || (script[i + 1] != '"' && script[i + 1] != '\\'))
                return false;
            c = script[++i];
        }
        steps->push_back({KeyStep::KEY, CharKeyCode(c), {}});
    }
    // Fails when the closing quote is missing or is followed directly by more text, as in "ab"x.
    // Steps already added stay in the list.
    if (i >= script.size() || (i + 1 < script.size() && !IsSpace(script[i + 1])))
        return false;
    *pos = i + 1;
    return true;
}

}  // namespace

// Steps are appended, so those before a bad token remain in the list on failure. An empty script
// succeeds with no steps.
bool ParseKeyScript(std::string_view script, std::vector<KeyStep>* steps, std::string* badToken)
{
    size_t pos = 0;
    while (true) {
        while (pos < script.size() && IsSpace(script[pos]))
            ++pos;
        if (pos >= script.size())
            return true;
        size_t end = pos;
        while (end < script.size() && !IsSpace(script[end]))
            ++end;
        std::string_view token = script.substr(pos, end - pos);
        if (token[0] == '"') {
            size_t at = pos;
            if (QuotedText(script, &at, steps)) {
                pos = at;
                continue;
            }
        } else if (token.size() > 5 && EqualsNoCase(token.substr(0, 5), "shot=")) {
            // The file name keeps its case and cannot contain white space. A bare "shot=" does not
            // get here and is reported as a bad token.
            steps->push_back({KeyStep::SHOT, 0, std::string(token.substr(5))});
            pos = end;
            continue;
        } else if (uint16_t code; KeyTokenCode(token, &code)) {
            steps->push_back({KeyStep::KEY, code, {}});
            pos = end;
            continue;
        }
        *badToken = std::string(token);
        return false;
    }
}

void ExitBadKeyScript(const std::string& message)
{
    std::fprintf(stderr, "envtune: %s\n", message.c_str());
    std::exit(2);
}
