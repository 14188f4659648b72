// Every key sequence that the terminfo entries of the common terminals give for the palmtop's
// keys, taken from infocmp as the terminal database has them, decodes to its BIOS code: in one
// read, and byte by byte as a slow link delivers it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/tty/tty_keys.h"
#include "support/run_program.h"

namespace {

// A capability's value as terminfo writes it: \E, ^X, \r, \n, \t, \b, \f, \s, \0 and \NNN.
std::string Unescape(const std::string& v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c == '^' && i + 1 < v.size()) {
            char n = v[++i];
            out.push_back(n == '?' ? '\x7f' : static_cast<char>(n & 0x1F));
        } else if (c == '\\' && i + 1 < v.size()) {
            char n = v[++i];
            switch (n) {
            case 'E': case 'e': out.push_back('\x1b'); break;
            case 'r': out.push_back('\r'); break;
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 's': out.push_back(' '); break;
            case '0': case '1': case '2': case '3': {
                int value = n - '0';
                for (int k = 0; k < 2 && i + 1 < v.size() && v[i + 1] >= '0' && v[i + 1] <= '7'; ++k)
                    value = value * 8 + (v[++i] - '0');
                out.push_back(static_cast<char>(value ? value : 0x80));   // \0 is NUL written as 200
                break;
            }
            default: out.push_back(n); break;   // \\ \^ \, \:
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The string capabilities of a terminal, "name" to bytes; empty when infocmp does not know it.
std::map<std::string, std::string> Terminfo(const std::string& term, std::string* why)
{
    ProcessOptions o;
    o.args = {"/usr/bin/infocmp", "-1", "-x", "-q", term};
    o.env = {{"PATH", "/usr/bin:/bin"}};
    o.leakCheck = false;
    ProcessResult r = RunProcess(o);
    std::map<std::string, std::string> caps;
    if (r.status != 0) {
        *why = r.err;
        return caps;
    }
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] != '\t')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos || line.back() != ',')
            continue;
        caps[line.substr(1, eq - 1)] = Unescape(line.substr(eq + 1, line.size() - eq - 2));
    }
    return caps;
}

// The palmtop key each capability stands for; 0 for one that has none (the keypad's centre).
struct KeyCap {
    const char* cap;
    uint16_t key;
};
const KeyCap kKeyCaps[] = {
    {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00},
    {"khome", 0x4700}, {"kend", 0x4F00}, {"kpp", 0x4900}, {"knp", 0x5100},
    {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kcbt", 0x0F00}, {"kbs", 0x0E08}, {"kent", 0x1C0D},
    {"kf1", 0x3B00}, {"kf2", 0x3C00}, {"kf3", 0x3D00}, {"kf4", 0x3E00}, {"kf5", 0x3F00},
    {"kf6", 0x4000}, {"kf7", 0x4100}, {"kf8", 0x4200}, {"kf9", 0x4300}, {"kf10", 0x4400},
    // The keypad with Num Lock off, in application mode.
    {"ka1", 0x4700}, {"ka3", 0x4900}, {"kc1", 0x4F00}, {"kc3", 0x5100}, {"kb2", 0},
    // Shift+Ins pastes, Shift+Del cuts, Ctrl+Ins copies, as in the window; Alt changes nothing
    // and Ctrl+Shift is the plain key.
    {"kIC", 0xD600}, {"kDC", 0xD400}, {"kIC5", 0xD500}, {"kDC5", 0x5300},
    {"kIC3", 0x5200}, {"kDC3", 0x5300}, {"kIC4", 0xD600}, {"kDC4", 0xD400},
    {"kIC6", 0x5200}, {"kDC6", 0x5300}, {"kIC7", 0xD500}, {"kDC7", 0x5300},
};

std::vector<uint16_t> Keys(const std::vector<TtyEvent>& events)
{
    std::vector<uint16_t> keys;
    for (const TtyEvent& e : events)
        keys.push_back(e.key);
    return keys;
}

std::string Shown(const std::string& bytes)
{
    std::string s;
    for (char c : bytes)
        s += c == '\x1b' ? std::string("\\E") : std::string(1, c);
    return s;
}

TEST(TtyTerminfo, EveryKeyOfTheCommonTerminalsDecodes)
{
    const char* terms[] = {"xterm", "xterm-256color", "screen", "screen-256color", "tmux-256color",
                           "linux", "rxvt-unicode-256color", "vt220", "foot"};
    for (const char* term : terms) {
        std::string why;
        std::map<std::string, std::string> caps = Terminfo(term, &why);
        ASSERT_FALSE(caps.empty()) << term << ": infocmp knows no such terminal (packages ncurses-term, "
                                   << "foot-terminfo): " << why;
        for (const char* needed : {"kcuu1", "kf1", "kf10", "kich1", "kdch1"})
            EXPECT_TRUE(caps.count(needed)) << term << " lacks " << needed << ": not a key entry";
        for (const KeyCap& k : kKeyCaps) {
            auto it = caps.find(k.cap);
            if (it == caps.end())
                continue;
            const std::vector<uint16_t> want = k.key ? std::vector<uint16_t>{k.key} : std::vector<uint16_t>{};
            TtyKeyParser whole;
            std::vector<TtyEvent> out;
            whole.Feed(it->second, &out);
            whole.Expire(&out);
            EXPECT_EQ(Keys(out), want) << term << " " << k.cap << "=" << Shown(it->second);

            TtyKeyParser slow;
            out.clear();
            for (char c : it->second)
                slow.Feed(std::string(1, c), &out);
            slow.Expire(&out);
            EXPECT_EQ(Keys(out), want) << term << " " << k.cap << " byte by byte";
        }
    }
}

}  // namespace
