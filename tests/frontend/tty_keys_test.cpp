// Terminal bytes against BIOS key codes: the escape sequences of common terminals, Alt as an
// ESC prefix, UTF-8 input, and sequences split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/tty/tty_keys.h"

namespace {

struct Case {
    const char* text;
    std::string bytes;
    std::vector<uint16_t> want;
};

// The keys among the events; a paste shows as 0.
std::vector<uint16_t> Keys(const std::vector<TtyEvent>& events)
{
    std::vector<uint16_t> keys;
    for (const TtyEvent& e : events)
        keys.push_back(e.key);
    return keys;
}

// All bytes in one read, then the escape timeout, as a person typing would produce them.
std::vector<uint16_t> Parse(const std::string& bytes)
{
    TtyKeyParser parser;
    std::vector<TtyEvent> out;
    parser.Feed(bytes, &out);
    parser.Expire(&out);
    return Keys(out);
}

TEST(TtyKeys, SequencesGiveTheirBiosCodes)
{
    const Case cases[] = {
        {"Enter as CR", "\r", {0x1C0D}},
        {"Enter as LF", "\n", {0x1C0D}},
        {"Tab", "\t", {0x0F09}},
        {"Shift+Tab", "\x1b[Z", {0x0F00}},
        {"Backspace as DEL", "\x7f", {0x0E08}},
        {"Backspace as BS", "\x08", {0x0E08}},
        {"lone Esc after the timeout", "\x1b", {0x011B}},
        {"Esc twice", "\x1b\x1b", {0x011B, 0x011B}},
        {"arrows, normal mode", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"arrows, application mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"arrows with Ctrl", "\x1b[1;5A\x1b[1;5D", {0x4800, 0x4B00}},
        {"Home End, xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
        {"Home End, VT220 and rxvt", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {0x4700, 0x4F00, 0x4700, 0x4F00}},
        {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
        {"F1-F4, xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
        {"F1-F5, VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
        {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
        {"F1-F5, Linux console", "\x1b[[A\x1b[[B\x1b[[E", {0x3B00, 0x3C00, 0x3F00}},
        {"F1 with Shift, xterm", "\x1b[1;2P", {0x3B00}},
        {"F11 and F12 have no palmtop key", "\x1b[23~\x1b[24~", {}},
        {"Shift+Del is cut", "\x1b[3;2~", {0xD400}},
        {"Ctrl+Ins is copy", "\x1b[2;5~", {0xD500}},
        {"Shift+Ins is paste", "\x1b[2;2~", {0xD600}},
        {"Ctrl+X and Ctrl+V", "\x18\x16", {0xD400, 0xD600}},
        {"other control keys are dropped", "\x01\x02\x1a", {}},
        {"letters and digits with US scan codes", "aZ5", {0x1E61, 0x2C5A, 0x0635}},
        {"space and punctuation", " ,?", {0x3920, 0x332C, 0x353F}},
        {"Alt+letter", "\x1bp\x1bP", {0x1900, 0x1900}},
        {"Alt+digit", "\x1b" "1\x1b" "9\x1b" "0", {0x7800, 0x8000, 0x8100}},
        {"Alt+punctuation has no code", "\x1b-", {}},
        {"Alt+O alone is not the start of a key", "\x1bO", {0x1800}},
        {"Esc, then an arrow", "\x1b\x1b[A", {0x011B, 0x4800}},
        {"UTF-8 letters in code page 437", "\xc3\xa9\xc3\xbc", {0x0082, 0x0081}},
        {"UTF-8 sign in code page 437", "\xc2\xa3", {0x009C}},
        {"UTF-8 the page lacks", "\xe2\x82\xac", {}},
        {"a stray continuation byte", "\x80" "a", {0x1E61}},
        {"a byte no character starts with is an 8-bit meta key", "\xc3" "a", {0x2E00, 0x1E61}},
        {"8-bit meta letters and digits", "\xf0\xb1\xe1", {0x1900, 0x7800, 0x1E00}},
        {"8-bit meta with a sign has no code", "\xa1" "a", {0x1E61}},
        {"a whole UTF-8 character is typed, not meta", "\xc3\xa5", {0x0086}},
        {"unknown sequence is dropped whole", "\x1b[99x" "a", {0x1E61}},
        {"mixed", "1\t\x1b[B\r", {0x0231, 0x0F09, 0x5000, 0x1C0D}},
        {"a number past any key wraps to none", "\x1b[4294967298~", {}},
        {"ten digits in the modifier", "\x1b[2;4294967298~", {0x5200}},
        {"a very long number", "\x1b[" + std::string(40, '9') + "~" "a", {0x1E61}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.bytes), c.want) << c.text;
}

TEST(TtyKeys, SplitSequencesWaitForTheirRest)
{
    const Case cases[] = {
        {"arrow split after ESC", "\x1b|[A", {0x4800}},
        {"arrow split after [", "\x1b[|A", {0x4800}},
        {"F10 split in its digits", "\x1b[2|1~", {0x4400}},
        {"Linux F1 split", "\x1b[[|A", {0x3B00}},
        {"Alt+x split", "\x1b|x", {0x2D00}},
        {"UTF-8 split", "\xc3|\xa9", {0x0082}},
        {"keys before a split sequence come at once", "ab\x1b|OP", {0x1E61, 0x3062, 0x3B00}},
    };
    for (const Case& c : cases) {
        TtyKeyParser parser;
        std::vector<TtyEvent> out;
        std::string bytes = c.bytes;
        size_t bar = bytes.find('|');
        parser.Feed(bytes.substr(0, bar), &out);
        EXPECT_TRUE(parser.Pending()) << c.text << ": the start must wait";
        parser.Feed(bytes.substr(bar + 1), &out);
        EXPECT_FALSE(parser.Pending()) << c.text;
        EXPECT_EQ(Keys(out), c.want) << c.text;
    }
}

TEST(TtyKeys, CompleteKeysDoNotWaitForTheTimeout)
{
    const Case cases[] = {
        {"a letter", "a", {0x1E61}},
        {"an arrow", "\x1b[A", {0x4800}},
        {"Alt+letter", "\x1br", {0x1300}},
        {"F1", "\x1bOP", {0x3B00}},
    };
    for (const Case& c : cases) {
        TtyKeyParser parser;
        std::vector<TtyEvent> out;
        parser.Feed(c.bytes, &out);
        EXPECT_FALSE(parser.Pending()) << c.text;
        EXPECT_EQ(Keys(out), c.want) << c.text;
    }
    TtyKeyParser parser;
    std::vector<TtyEvent> out;
    parser.Feed("\x1b", &out);
    EXPECT_TRUE(out.empty()) << "a lone ESC may still become a sequence";
    parser.Expire(&out);
    EXPECT_EQ(Keys(out), std::vector<uint16_t>{0x011B});
    EXPECT_FALSE(parser.Pending());
}

}  // namespace
