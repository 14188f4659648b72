// What comes from the terminal that is not a key: a bracketed paste, and the terminal's
// answers (strings and reports), which are read and swallowed.
#include <algorithm>

#include "frontend/tty/tty_keys.h"

namespace {
constexpr char kEscChar = 0x1B;
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr size_t kMaxString = 64;
}  // namespace

// Everything up to the end mark is the paste's; only its first line is kept.
size_t TtyKeyParser::ParsePaste(std::string_view s, std::vector<TtyEvent>* out)
{
    size_t end = s.find(kPasteEnd);
    size_t take = end;
    if (end == std::string_view::npos) {
        // Keep back what could be the start of the end mark.
        take = s.size();
        for (size_t k = std::min(s.size(), kPasteEnd.size() - 1); k > 0; --k)
            if (kPasteEnd.substr(0, k) == s.substr(s.size() - k)) {
                take = s.size() - k;
                break;
            }
    }
    for (size_t k = 0; k < take && !pasteLineEnded_; ++k) {
        if (s[k] == '\r' || s[k] == '\n')
            pasteLineEnded_ = true;
        else if (paste_.size() < kMaxPaste)
            paste_.push_back(s[k]);
    }
    if (end == std::string_view::npos)
        return take;
    out->push_back(TtyEvent{0, std::move(paste_)});
    paste_.clear();
    pasting_ = false;
    return end + kPasteEnd.size();
}

// Inside a string: it ends with BEL or ST (ESC \); any other ESC ends it too and starts what
// follows.
size_t TtyKeyParser::ParseString(std::string_view s, bool complete, std::vector<TtyEvent>* out)
{
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] == 0x07 || s[k] == kEscChar) {
            if (s[k] == kEscChar && k + 1 >= s.size() && !complete)
                return k;   // wait: ESC may be the start of ST
            // kitty answers its graphics query with "ESC _ G i=..;OK ESC \\".
            if (string_.rfind("_G", 0) == 0 && string_.find(";OK") != std::string::npos)
                replies_.kitty = true;
            inString_ = false;
            string_.clear();
            if (s[k] == 0x07 || k + 1 >= s.size())
                return k + 1;   // BEL, or a string cut off by the delay with its last ESC
            if (s[k + 1] == '\\')
                return k + 2;
            return k > 0 ? k : ParseOne(s, complete, out);   // the ESC starts what follows
        }
        if (string_.size() < kMaxString)
            string_.push_back(s[k]);
    }
    return s.size();
}

void TtyKeyParser::Reply(char marker, char final, const int* p, int count)
{
    if (marker == '?' && final == 'c') {
        replies_.attributes = true;
        for (int k = 0; k < count; ++k)
            replies_.sixel = replies_.sixel || p[k] == 4;
    } else if (!marker && final == 't' && count >= 3 && (p[0] == 4 || p[0] == 6)) {
        (p[0] == 4 ? replies_.areaH : replies_.cellH) = p[1];
        (p[0] == 4 ? replies_.areaW : replies_.cellW) = p[2];
    } else if (marker == '?' && final == 'S' && count >= 4 && p[0] == 2 && p[1] == 0) {
        replies_.sixelMaxW = p[2];
        replies_.sixelMaxH = p[3];
    }
}
