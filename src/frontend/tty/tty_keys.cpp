#include "frontend/tty/tty_keys.h"

#include <algorithm>

#include "machine/codepage/cp437.h"
#include "frontend/pc_keys.h"

namespace {

constexpr char kEscChar = 0x1B;
// No key or answer has a longer sequence; anything past this is noise.
constexpr size_t kMaxSequence = 64;
// A number in a sequence stops growing here: larger ones name no key either.
constexpr int kMaxParam = 99999;

// The VT220 "ESC [ n ~" keys; the second parameter is xterm's modifier (1 + shift 1, alt 2,
// ctrl 4). Shift or Ctrl alone turn Ins and Del into the clipboard keys, as in the window.
uint16_t TildeKey(int n, int modifier)
{
    const int m = modifier >= 1 && modifier <= 16 ? modifier - 1 : 0;   // shift, alt, ctrl, meta
    const bool shift = (m & 5) == 1, ctrl = (m & 5) == 4;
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

// The final letter of "ESC [ ... x" and "ESC O x"; rxvt sends the lower-case arrows with a
// modifier held.
uint16_t LetterKey(char c)
{
    switch (c) {
    case 'A': case 'a': return pckeys::kUp;
    case 'B': case 'b': return pckeys::kDown;
    case 'C': case 'c': return pckeys::kRight;
    case 'D': case 'd': return pckeys::kLeft;
    case 'H': return pckeys::kHome;
    case 'F': return pckeys::kEnd;
    case 'Z': return pckeys::kShiftTab;
    case 'P': return pckeys::FunctionKey(1);
    case 'Q': return pckeys::FunctionKey(2);
    case 'R': return pckeys::FunctionKey(3);
    case 'S': return pckeys::FunctionKey(4);
    default: return 0;
    }
}

// "ESC O x" adds the keypad in application mode: its Enter and the corner keys, which move
// as Home, PgUp, End and PgDn do.
uint16_t Ss3Key(char c)
{
    switch (c) {
    case 'M': return pckeys::kEnter;
    case 'w': return pckeys::kHome;
    case 'y': return pckeys::kPgUp;
    case 'q': return pckeys::kEnd;
    case 's': return pckeys::kPgDn;
    default: return LetterKey(c);
    }
}

// Alt with the key an 8-bit meta byte stands for.
uint16_t MetaKey(uint8_t b) { return pckeys::AltKey(static_cast<char>(b & 0x7F)); }

// The length of the UTF-8 character this byte starts; 0 for a byte that starts none.
size_t Utf8Lead(uint8_t b)
{
    return b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
}

void Emit(uint16_t key, std::vector<TtyEvent>* out)
{
    if (key)
        out->push_back(TtyEvent{key, {}});
}

}  // namespace

int EscapeDelayMs(const char* escdelay)
{
    if (!escdelay || !*escdelay)
        return kEscapeTimeoutMs;
    int ms = 0;
    for (const char* p = escdelay; *p; ++p) {
        if (*p < '0' || *p > '9' || ms > 10000)
            return kEscapeTimeoutMs;
        ms = ms * 10 + (*p - '0');
    }
    return ms <= 10000 ? ms : kEscapeTimeoutMs;
}

void TtyKeyParser::Feed(std::string_view bytes, std::vector<TtyEvent>* out)
{
    pending_.append(bytes);
    Drain(false, out);
}

void TtyKeyParser::Expire(std::vector<TtyEvent>* out)
{
    if (pasting_)
        return;
    // A string cut off this long is no answer: what follows is typed again.
    inString_ = false;
    string_.clear();
    Drain(true, out);
    if (!pasting_) {
        inString_ = false;
        string_.clear();
    }
}

// Takes what the bytes held so far make; `complete` when no more of a sequence is coming.
void TtyKeyParser::Drain(bool complete, std::vector<TtyEvent>* out)
{
    size_t used = 0;
    while (used < pending_.size()) {
        std::string_view rest = std::string_view(pending_).substr(used);
        size_t n = pasting_ ? ParsePaste(rest, out) : inString_ ? ParseString(rest, complete, out) : ParseOne(rest, complete, out);
        if (n == 0)
            break;
        used += n;
    }
    pending_.erase(0, used);
}

size_t TtyKeyParser::ParseOne(std::string_view s, bool complete, std::vector<TtyEvent>* out)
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
    return ParseHigh(s, complete, out);
}

size_t TtyKeyParser::ParseEscape(std::string_view s, bool complete, std::vector<TtyEvent>* out)
{
    if (s.size() < 2) {
        if (!complete)
            return 0;
        Emit(pckeys::kEsc, out);
        return 1;
    }
    const char c = s[1];
    switch (c) {
    case '[': return ParseCsi(s, complete, out);
    case 'O': return ParseSs3(s, complete, out);
    case '\t': Emit(pckeys::kShiftTab, out); return 2;   // the Linux console's Shift+Tab
    case kEscChar:
        // Esc pressed twice, or Esc before an Alt key: the first is a key of its own.
        Emit(pckeys::kEsc, out);
        return 1;
    case '_': case ']':
        // An application program command or operating system command: the terminal's answer
        // to a question, never a key (Alt with these signs has no code).
        inString_ = true;
        string_.assign(1, c);
        return 2;
    default: break;
    }
    if (static_cast<uint8_t>(c) >= 0x80) {
        // Alt with a non-ASCII character has no code; drop the whole character.
        size_t n = 1 + static_cast<size_t>(Utf8Length(static_cast<uint8_t>(c)));
        if (n > s.size() && !complete)
            return 0;
        return std::min(n, s.size());
    }
    // Terminals send Alt+key as ESC followed by the key.
    Emit(pckeys::AltKey(c), out);
    return 2;
}

size_t TtyKeyParser::ParseSs3(std::string_view s, bool complete, std::vector<TtyEvent>* out)
{
    // Some terminals put a modifier between "ESC O" and the letter.
    size_t i = 2;
    while (i < s.size() && i < kMaxSequence && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';'))
        ++i;
    if (i >= s.size()) {
        if (!complete && i < kMaxSequence)
            return 0;
        if (i == 2)
            Emit(pckeys::AltKey('o'), out);   // Alt+O, typed alone
        return i;
    }
    Emit(Ss3Key(s[i]), out);
    return i + 1;
}

size_t TtyKeyParser::ParseCsi(std::string_view s, bool complete, std::vector<TtyEvent>* out)
{
    // The Linux console's F1-F5: "ESC [ [ A" to "ESC [ [ E".
    if (s.size() >= 3 && s[2] == '[') {
        if (s.size() < 4)
            return complete ? s.size() : 0;
        if (s[3] < 'A' || s[3] > 'E')
            return 3;
        Emit(pckeys::FunctionKey(s[3] - 'A' + 1), out);
        return 4;
    }
    // An optional private marker (answers carry one, keys never), numbers, intermediates, and
    // one final byte from 40h to 7Eh.
    size_t i = 2;
    char marker = 0;
    if (i < s.size() && s[i] >= 0x3C && s[i] <= 0x3F)
        marker = s[i++];
    // Numbers past the last one kept count for nothing (device attributes list many).
    constexpr int kKept = 16;
    int params[kKept] = {};
    int count = 0;   // separators seen
    bool any = false;
    for (; i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F; ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            if (count < kKept)
                params[count] = std::min(params[count] * 10 + (s[i] - '0'), kMaxParam);
            any = true;
        } else if (s[i] == ';' || s[i] == ':') {
            count = std::min(count + 1, kKept);
        }
    }
    const int given = std::min(count + (any || count > 0 ? 1 : 0), kKept);
    const size_t intermediates = i;
    // rxvt ends its shifted keys with '$': "ESC [ 3 $" is Shift+Del.
    if (!marker && i < s.size() && s[i] == '$' && count == 0) {
        Emit(TildeKey(params[0], 2), out);
        return i + 1;
    }
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F)
        ++i;
    if (i >= s.size())
        return complete || s.size() >= kMaxSequence ? s.size() : 0;
    const char final = s[i];
    if (final < 0x40 || final > 0x7E)
        return i;   // malformed; the stray byte is read on its own
    if (marker || i != intermediates) {
        Reply(marker, final, params, given);
        return i + 1;
    }
    if (final == '~' && params[0] == 200) {
        pasting_ = true;
        pasteLineEnded_ = false;
        paste_.clear();
        return i + 1;
    }
    switch (final) {
    case '~': Emit(TildeKey(params[0], given >= 2 ? params[1] : 1), out); break;
    case '^': Emit(TildeKey(params[0], 5), out); break;   // rxvt's Ctrl forms
    case '@': Emit(TildeKey(params[0], 6), out); break;   // and Ctrl+Shift
    case 't': Reply(marker, final, params, given); break;
    default: Emit(LetterKey(final), out); break;
    }
    return i + 1;
}

// A byte from 80h up starts a UTF-8 character, or is an 8-bit meta key (a terminal without
// metaSendsEscape) where no character could start with it.
size_t TtyKeyParser::ParseHigh(std::string_view s, bool complete, std::vector<TtyEvent>* out)
{
    const uint8_t b = static_cast<uint8_t>(s[0]);
    const size_t n = Utf8Lead(b);
    for (size_t k = 1; k < n; ++k) {
        if (k >= s.size()) {
            if (!complete)
                return 0;
            break;
        }
        if ((static_cast<uint8_t>(s[k]) & 0xC0) != 0x80)
            break;
        if (k + 1 == n) {
            size_t pos = 0;
            const char32_t cp = NextUtf8(s.substr(0, n), &pos);
            int ch = Cp437FromUnicode(cp);
            if (ch >= 0)
                Emit(pckeys::CharKey(static_cast<uint8_t>(ch)), out);
            else if (metaCharacters_ && cp >= 0xA0 && cp <= 0xFF)
                Emit(MetaKey(static_cast<uint8_t>(cp)), out);
            return n;
        }
    }
    Emit(MetaKey(b), out);
    return 1;
}
