// The palmtop's characters against the host's UTF-8, as the clipboard and typed text meet them.
#include <gtest/gtest.h>

#include <string>

#include "machine/codepage/cp437.h"
#include "frontend/pc_keys.h"

namespace {

// Checks text conversion between code page 437 and UTF-8 in both directions, and the 16-bit codes
// built for keys. The round trip takes one byte at a time, so no two bytes from 0x20 up may share
// a UTF-8 form. Lower bytes stay out because tabs and line breaks do not come back as themselves.
// The other tests are tables of independent cases.
TEST(Cp437, EveryPrintableByteSurvivesTheHostClipboard)
{
    for (int b = 0x20; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(one)), one) << "byte " << b;
    }
}

struct Case {
    const char* text;
    // The direction depends on the table: UTF-8 in and page bytes out in the first, the reverse in
    // the second.
    std::string in, want;
};

TEST(Cp437, HostTextBecomesOneLineOfPalmtopBytes)
{
    // The malformed case splits its literal because "\xffb" would be read as a single hex escape.
    const Case cases[] = {
        {"ASCII as it is", "LPT1: 66", "LPT1: 66"},
        {"accented letters", "caf\xc3\xa9 M\xc3\xbcller", "caf\x82 M\x81ller"},
        {"box drawing", "\xe2\x94\x80\xe2\x95\x90", "\xc4\xcd"},
        {"a trailing line break is dropped", "66\n", "66"},
        {"a trailing CR LF is dropped", "66\r\n", "66"},
        {"inner breaks and tabs become spaces", "a\tb\nc", "a b c"},
        {"characters the page lacks become ?", "5 \xe2\x82\xac", "5 ?"},
        {"malformed UTF-8 becomes ?", "a\xff" "b", "a?b"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToCp437(c.in), c.want) << c.text;
}

TEST(Cp437, PalmtopBytesBecomeHostText)
{
    // Unlike the other direction, this one keeps a tab.
    const Case cases[] = {
        {"ASCII", "abc", "abc"},
        {"e acute", "\x82", "\xc3\xa9"},
        {"pound sign", "\x9c", "\xc2\xa3"},
        {"full block", "\xdb", "\xe2\x96\x88"},
        {"a tab stays a tab", "a\tb", "a\tb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cp437ToUtf8(c.in), c.want) << c.text;
}

TEST(PcKeys, CharactersAndAltKeysCarryUsScanCodes)
{
    struct KeyCase {
        const char* text;
        // The high byte is the scan code, the low byte the character: 'a' and 'A' share 0x1E and
        // differ in 0x61 and 0x41. Alt and function keys have a low byte of 0, and 0x82 has no
        // scan code.
        uint16_t got, want;
    };
    const KeyCase cases[] = {
        {"a", pckeys::CharKey('a'), 0x1E61},     {"A", pckeys::CharKey('A'), 0x1E41},
        {"z", pckeys::CharKey('z'), 0x2C7A},     {"1", pckeys::CharKey('1'), 0x0231},
        {"0", pckeys::CharKey('0'), 0x0B30},     {"=", pckeys::CharKey('='), 0x0D3D},
        {"]", pckeys::CharKey(']'), 0x1B5D},     {"`", pckeys::CharKey('`'), 0x2960},
        {"backslash", pckeys::CharKey('\\'), 0x2B5C}, {"/", pckeys::CharKey('/'), 0x352F},
        {"space", pckeys::CharKey(' '), 0x3920}, {"8-bit", pckeys::CharKey(0x82), 0x0082},
        {"Alt+a", pckeys::AltKey('a'), 0x1E00}, {"Alt+A", pckeys::AltKey('A'), 0x1E00},
        {"Alt+m", pckeys::AltKey('m'), 0x3200}, {"Alt+q", pckeys::AltKey('q'), 0x1000},
        {"Alt+5", pckeys::AltKey('5'), 0x7C00}, {"Alt+0", pckeys::AltKey('0'), 0x8100},
        {"Alt+-", pckeys::AltKey('-'), 0x0000}, {"F10", pckeys::FunctionKey(10), 0x4400},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(c.got, c.want) << c.text;
}

}  // namespace
