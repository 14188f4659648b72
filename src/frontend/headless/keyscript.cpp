/*
 * Turns a key script into steps, one for each successful call. Characters come from a text in
 * memory or from a file in blocks; unquoted tokens are matched whole as shots, key names, Alt
 * forms or raw codes, while a quoted text yields one key step per character. The reader keeps its
 * place in the character source and in inQuote_, so a quote can span many calls of Next. One pass
 * can check the tokens, after which Rewind makes the same steps readable again.
 */
#include "frontend/headless/keyscript.h"
#include "machine/settings/exit_status.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Names must be in lower case, because EqualsNoCase folds only the script's side of the
// comparison.
struct NamedKey {
    const char* name;
    uint16_t code;
};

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
// Runs parallel to kScanRows: a key's scan code is its row's start plus its column in the string,
// so both tables must change together.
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

// Alt codes have a zero character byte. The digits 1 to 9 count up from 0x78, so "A-3" gives
// 0x7A00.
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
    // A letter borrows its scan code from CharKeyCode and drops the character: "r" is 0x1372, so
    // "A-r" gives 0x1300.
    if (!std::isalpha(static_cast<unsigned char>(c)))
        return false;
    *code = static_cast<uint16_t>(CharKeyCode(c) & 0xFF00);
    return true;
}

// At most four digits are taken, so the 16-bit value cannot overflow; code is written only on
// success.
bool RawCode(std::string_view hex, uint16_t* code)
{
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
    uint8_t ch = static_cast<uint8_t>(c);
    if (c == ' ')
        return 0x3920;
    // The column found gives the scan code: "A" is column 0 of the row at 0x1E, hence 0x1E41.
    // strchr also matches the terminator of a string, so a NUL character has to be excluded
    // explicitly.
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
    // A three-character token of this form is settled here: if AltCode refuses it, no other form
    // is tried.
    if (token.size() == 3 && (token[0] == 'a' || token[0] == 'A') && token[1] == '-')
        return AltCode(token[2], code);
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
        return RawCode(token.substr(2), code);
    return false;
}

// text_ is declared before end_, so it already holds the moved text when its size is taken.
ScriptChars::ScriptChars(std::string text) : text_(std::move(text)), end_(text_.size()) {}

ScriptChars::ScriptChars(std::FILE* file) : file_(file, std::fclose), block_(1 << 16) {}

// True when a character is waiting at at_. A text is complete from the start, so its end is final;
// a file replaces the used block with the next one.
bool ScriptChars::Fill()
{
    if (at_ != end_)
        return true;
    if (!file_)
        return false;
    at_ = 0;
    end_ = std::fread(block_.data(), 1, block_.size(), file_.get());
    return end_ > 0;
}

int ScriptChars::Get() { return Fill() ? static_cast<unsigned char>(Data()[at_++]) : -1; }

int ScriptChars::Peek() { return Fill() ? static_cast<unsigned char>(Data()[at_]) : -1; }

bool ScriptChars::Rewind()
{
    // For a file, at_ and end_ both become 0, which marks the block as used up and forces a fresh
    // read from the start.
    at_ = 0;
    end_ = file_ ? 0 : text_.size();
    return !file_ || std::fseek(file_.get(), 0, SEEK_SET) == 0;
}

namespace {

bool IsSpace(int c) { return c >= 0 && std::isspace(c) != 0; }

// No key token is longer; a file name of a shot is at most a host path.
constexpr size_t kLongestToken = 4096 + 5;

// What NextInQuote gives for a closing quote: the step is the next token's.
constexpr int kQuoteEnded = 2;

}  // namespace

bool KeyScriptReader::Rewind()
{
    inQuote_ = false;
    token_.clear();
    return chars_.Rewind();
}

// A quote that does not end as a token should is refused as the token it began: from the
// quote to the first white space.
int KeyScriptReader::BadQuote(std::string* badToken)
{
    inQuote_ = false;
    for (int c; !quoteSpaced_ && (c = chars_.Get()) >= 0 && !IsSpace(c) && token_.size() < kLongestToken;)
        token_ += static_cast<char>(c);
    *badToken = token_;
    return -1;
}

// One character of a quoted text, typed with its key code; the closing quote must end the
// token.
int KeyScriptReader::NextInQuote(KeyStep* step, std::string* badToken)
{
    int c = chars_.Get();
    if (c < 0)
        return BadQuote(badToken);
    // token_ is collected here only for the error message and stops at the first white space: for
    // "ab cd"x the token reported is "ab with its opening quote.
    if (!quoteSpaced_ && token_.size() < kLongestToken) {
        quoteSpaced_ = IsSpace(c);
        if (!quoteSpaced_)
            token_ += static_cast<char>(c);
    }
    if (c == '"') {
        inQuote_ = false;
        // Peek leaves the character unread, so BadQuote can still add it to the reported token.
        if (chars_.Peek() >= 0 && !IsSpace(chars_.Peek()))
            return BadQuote(badToken);
        return kQuoteEnded;
    }
    if (c == '\\') {
        // Only a quote or a backslash may follow a backslash. At the end of the script e is -1,
        // which sets quoteSpaced_ so that it is not appended as a character.
        int e = chars_.Get();
        if (!quoteSpaced_ && token_.size() < kLongestToken) {
            quoteSpaced_ = e < 0 || IsSpace(e);
            if (!quoteSpaced_)
                token_ += static_cast<char>(e);
        }
        if (e != '"' && e != '\\')
            return BadQuote(badToken);
        c = e;
    }
    *step = {KeyStep::KEY, CharKeyCode(static_cast<char>(c)), {}};
    return 1;
}

// The token after a closing quote is read in this loop, not in a call from the quote, so that
// a run of empty quotes takes no stack.
int KeyScriptReader::Next(KeyStep* step, std::string* badToken)
{
    for (;;) {
        if (inQuote_) {
            int got = NextInQuote(step, badToken);
            if (got != kQuoteEnded)
                return got;
        }
        int c;
        while (IsSpace(c = chars_.Get())) {
        }
        // Reached only between tokens, so 0 means a proper end; a script that stops inside a quote
        // gives -1 instead.
        if (c < 0)
            return 0;
        token_.assign(1, static_cast<char>(c));
        if (c == '"') {
            inQuote_ = true;
            quoteSpaced_ = false;
            continue;
        }
        // An overlong token is still consumed to its end, but its characters past the limit are
        // dropped.
        while ((c = chars_.Peek()) >= 0 && !IsSpace(c)) {
            chars_.Get();
            if (token_.size() < kLongestToken)
                token_ += static_cast<char>(c);
        }
        uint16_t code;
        // A token at the limit may have been cut, so it is not taken as a shot with a shortened
        // file name. A bare "shot=" has no name and falls through to be refused as unknown.
        if (token_.size() > 5 && token_.size() < kLongestToken &&
            EqualsNoCase(std::string_view(token_).substr(0, 5), "shot=")) {
            *step = {KeyStep::SHOT, 0, token_.substr(5)};
            return 1;
        }
        if (KeyTokenCode(token_, &code)) {
            *step = {KeyStep::KEY, code, {}};
            return 1;
        }
        *badToken = token_;
        return -1;
    }
}

bool ParseKeyScript(std::string_view script, std::vector<KeyStep>* steps, std::string* badToken)
{
    KeyScriptReader reader{ScriptChars(std::string(script))};
    KeyStep step;
    int got;
    // Moving from step is harmless, since Next assigns the whole step before it returns 1. Steps
    // read before a bad token stay in the vector.
    while ((got = reader.Next(&step, badToken)) > 0)
        steps->push_back(std::move(step));
    return got == 0;
}

void ExitBadKeyScript(const std::string& message)
{
    std::fprintf(stderr, "envtune: %s\n", message.c_str());
    ExitWith(ExitStatus::BadSetting);
}
