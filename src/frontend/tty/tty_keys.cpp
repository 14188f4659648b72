#include "frontend/tty/tty_keys.h"

#include "frontend/tty/cp437.h"
#include "frontend/tty/pc_keys.h"

namespace {

constexpr char kEscChar = 0x1B;

// The VT220 "ESC [ n ~" keys; the second parameter is xterm's modifier (1 + shift 1, alt 2,
// ctrl 4), which only matters for the PC clipboard keys.
uint16_t TildeKey(int n, int modifier)
{
    bool shift = (modifier - 1) & 1, ctrl = (modifier - 1) & 4;
    switch (n) {
    case 1: case 7: return pckeys::kHome;
    case 2: return shift ? pckeys::kPaste : ctrl ? pckeys::kCopy : pckeys::kIns;
    case 3: return shift ? pckeys::kCut : pckeys::kDel;
    case 4: case 8: return pckeys::kEnd;
    case 5: return pckeys::kPgUp;
    case 6: return pckeys::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return pckeys::FunctionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return pckeys::FunctionKey(n - 11);
    default: return 0;
    }
}

// The final letter of "ESC [ ... x" and "ESC O x".
uint16_t LetterKey(char c)
{
    switch (c) {
    case 'A': return pckeys::kUp;
    case 'B': return pckeys::kDown;
    case 'C': return pckeys::kRight;
    case 'D': return pckeys::kLeft;
    case 'H': return pckeys::kHome;
    case 'F': return pckeys::kEnd;
    case 'Z': return pckeys::kShiftTab;
    case 'M': return pckeys::kEnter;   // keypad Enter in application mode
    case 'P': return pckeys::FunctionKey(1);
    case 'Q': return pckeys::FunctionKey(2);
    case 'R': return pckeys::FunctionKey(3);
    case 'S': return pckeys::FunctionKey(4);
    default: return 0;
    }
}

void Emit(uint16_t key, std::vector<uint16_t>* out)
{
    if (key)
        out->push_back(key);
}

}  // namespace

void TtyKeyParser::Feed(std::string_view bytes, std::vector<uint16_t>* out)
{
    pending_.append(bytes);
    size_t used = 0;
    while (used < pending_.size()) {
        size_t n = ParseOne(std::string_view(pending_).substr(used), false, out);
        if (n == 0)
            break;
        used += n;
    }
    pending_.erase(0, used);
}

void TtyKeyParser::Expire(std::vector<uint16_t>* out)
{
    size_t used = 0;
    while (used < pending_.size())
        used += ParseOne(std::string_view(pending_).substr(used), true, out);
    pending_.clear();
}

size_t TtyKeyParser::ParseOne(std::string_view s, bool complete, std::vector<uint16_t>* out)
{
    uint8_t b = static_cast<uint8_t>(s[0]);
    switch (b) {
    case kEscChar: return ParseEscape(s, complete, out);
    case '\r': case '\n': Emit(pckeys::kEnter, out); return 1;
    case '\t': Emit(pckeys::kTab, out); return 1;
    case 0x7F: case 0x08: Emit(pckeys::kBackspace, out); return 1;
    case 0x18: Emit(pckeys::kCut, out); return 1;     // Ctrl+X
    case 0x16: Emit(pckeys::kPaste, out); return 1;   // Ctrl+V
    default: break;
    }
    if (b < 0x20)
        return 1;   // other control keys have no palmtop code
    if (b < 0x80) {
        Emit(pckeys::CharKey(b), out);
        return 1;
    }
    return ParseUtf8(s, complete, out);
}

size_t TtyKeyParser::ParseEscape(std::string_view s, bool complete, std::vector<uint16_t>* out)
{
    if (s.size() < 2) {
        if (!complete)
            return 0;
        Emit(pckeys::kEsc, out);
        return 1;
    }
    char c = s[1];
    if (c == '[')
        return ParseCsi(s, complete, out);
    if (c == 'O') {
        if (s.size() < 3) {
            if (!complete)
                return 0;
            Emit(pckeys::AltKey('o'), out);   // Alt+O, typed alone
            return 2;
        }
        Emit(LetterKey(s[2]), out);
        return 3;
    }
    if (c == kEscChar) {
        // Esc pressed twice, or Esc before an Alt key: the first is a key of its own.
        Emit(pckeys::kEsc, out);
        return 1;
    }
    if (static_cast<uint8_t>(c) >= 0x80) {
        // Alt with a non-ASCII character has no code; drop the whole character.
        size_t n = 1 + Utf8Length(static_cast<uint8_t>(c));
        if (n > s.size() && !complete)
            return 0;
        return n > s.size() ? s.size() : n;
    }
    // Terminals send Alt+key as ESC followed by the key.
    Emit(pckeys::AltKey(c), out);
    return 2;
}

size_t TtyKeyParser::ParseCsi(std::string_view s, bool complete, std::vector<uint16_t>* out)
{
    // The Linux console's F1-F5: "ESC [ [ A" to "ESC [ [ E".
    if (s.size() >= 3 && s[2] == '[') {
        if (s.size() < 4)
            return complete ? s.size() : 0;
        if (s[3] >= 'A' && s[3] <= 'E')
            Emit(pckeys::FunctionKey(s[3] - 'A' + 1), out);
        return 4;
    }
    // Parameters (digits and ';'), then one final byte from 40h to 7Eh.
    size_t i = 2;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F)
        ++i;
    if (i >= s.size())
        return complete ? s.size() : 0;   // cut off: nothing a key could be made of
    char final = s[i];
    if (final < 0x40 || final > 0x7E)
        return i;   // malformed; the stray byte is read on its own
    int params[2] = {0, 1};
    int count = 0;
    bool any = false;
    for (size_t k = 2; k < i && count < 2; ++k) {
        if (s[k] >= '0' && s[k] <= '9') {
            int& p = params[count];
            p = (any ? p : 0) * 10 + (s[k] - '0');
            any = true;
        } else if (s[k] == ';') {
            ++count;
            any = false;
        }
    }
    if (final == '~')
        Emit(TildeKey(params[0], params[1]), out);
    else
        Emit(LetterKey(final), out);
    return i + 1;
}

size_t TtyKeyParser::ParseUtf8(std::string_view s, bool complete, std::vector<uint16_t>* out)
{
    size_t n = Utf8Length(static_cast<uint8_t>(s[0]));
    if (n > s.size())
        return complete ? s.size() : 0;
    size_t pos = 0;
    int ch = Cp437FromUnicode(NextUtf8(s.substr(0, n), &pos));
    if (ch >= 0)
        Emit(pckeys::CharKey(static_cast<uint8_t>(ch)), out);
    return pos;
}
