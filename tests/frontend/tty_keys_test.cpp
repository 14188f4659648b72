// Terminal bytes against BIOS key codes: the escape sequences of common terminals, Alt as an
// ESC prefix, UTF-8 input, and sequences split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/tty/tty_keys.h"

// Readable events in a failing comparison.
void PrintTo(const TtyEvent& e, std::ostream* os)
{
    *os << (e.key ? "key " + std::to_string(e.key) : "paste \"" + e.paste + "\"");
}

namespace {

// In the split test, a bar in bytes marks where one read ends and the next begins; elsewhere the
// bytes are fed as they stand.
struct Case {
    const char* text;
    std::string bytes;
    std::vector<uint16_t> want;
};

// The keys among the events; a paste shows as 0.
std::vector<uint16_t> Keys(const std::vector<TtyEvent>& events)
{
    std::vector<uint16_t> keys;
    // Pastes are kept as zeros instead of being skipped, so an unexpected one makes the comparison
    // fail.
    for (const TtyEvent& e : events)
        keys.push_back(e.key);
    return keys;
}

// All bytes in one read, then the escape timeout, as a person typing would produce them.
std::vector<uint16_t> Parse(const std::string& bytes)
{
    // A new parser for each call, so no half-read sequence carries over from one case to the next.
    TtyKeyParser parser;
    std::vector<TtyEvent> out;
    parser.Feed(bytes, &out);
    // Settles what Feed had to leave open. A lone ESC gives nothing until this call turns it into
    // 0x011B, and ESC O likewise ends up as Alt+O.
    parser.Expire(&out);
    return Keys(out);
}

// The terminals disagree on how to write the same key, so several spellings lead to one BIOS code:
// Home comes as ESC [ H, ESC O H, ESC [ 1 ~ and ESC [ 7 ~, and each gives 0x4700.
TEST(TtyKeys, SequencesGiveTheirBiosCodes)
{
    // The number after the semicolon is the modifier: 2 is Shift and 5 is Ctrl. It turns Ins and
    // Del into 0xD400 to 0xD600 for cut, copy and paste, but leaves arrows and F1 as they are. A
    // high byte that does not form a UTF-8 character counts as Alt with its low seven bits: 0xF0
    // is 0x70, the letter p, so 0x1900, and 0xC3 before an "a" is 0x43, so Alt+C.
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
    // The numbers in the last cases test overflow. 4294967298 is 2^32 + 2, so a 32-bit wrap would
    // leave 2: as a key that would be Ins, and as a modifier it would be Shift, turning plain Ins
    // (0x5200) into paste (0xD600).
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.bytes), c.want) << c.text;
}

// Here Expire is not called: both reads go through Feed alone, so the second one must complete the
// key without help from the timeout.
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
        // The bar is left out of both pieces. It must occur once in each case, and cannot itself
        // be a key under test.
        size_t bar = bytes.find('|');
        parser.Feed(bytes.substr(0, bar), &out);
        // Pending tells the caller to start the escape timeout. It must be true although no key
        // has been lost, and also when earlier keys of the same read were complete.
        EXPECT_TRUE(parser.Pending()) << c.text << ": the start must wait";
        parser.Feed(bytes.substr(bar + 1), &out);
        EXPECT_FALSE(parser.Pending()) << c.text;
        EXPECT_EQ(Keys(out), c.want) << c.text;
    }
}

// If Pending stayed true after a whole key, a delay would follow ordinary typing. So the keys are
// expected straight from Feed, with no call to Expire.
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
    // The counterpart: ESC alone is ambiguous, so Feed holds it back and reports nothing, and
    // Expire delivers it and leaves the parser empty.
    TtyKeyParser parser;
    std::vector<TtyEvent> out;
    parser.Feed("\x1b", &out);
    EXPECT_TRUE(out.empty()) << "a lone ESC may still become a sequence";
    parser.Expire(&out);
    EXPECT_EQ(Keys(out), std::vector<uint16_t>{0x011B});
    EXPECT_FALSE(parser.Pending());
}

}  // namespace

namespace {

// The answers to the questions asked at start tell the terminal's abilities and never type a
// key, also when they come late, split, or among keys.
TEST(TtyKeys, AnswersAreReadAndNeverKeys)
{
    struct Answer {
        const char* text;
        std::string bytes;
        // Compared field by field, so a field that a case does not mention must still have its
        // default value.
        TerminalReplies want;
    };
    // Starts from default replies and lets the given function change some of them. The parameter
    // is generic, so each case can pass its own lambda.
    auto with = [](auto set) {
        TerminalReplies r;
        set(r);
        return r;
    };
    // The answer ending in c sets attributes, and a 4 in its list means sixel: "?63;1;2;4;..." has
    // it, "?1;2" and "?62;22" do not. The image answer counts as kitty only with OK; a refusal is
    // swallowed and changes nothing. The colour answer ended by BEL sets no field, but must not
    // leak into the keys.
    const Answer cases[] = {
        {"xterm -ti vt340", "\x1b[?2;0;1380;520S\x1b[?63;1;2;4;6;9;15;16;22;28c", with([](auto& r) {
             // The answer ending in S has the width before the height, 1380 and then 520.
             r.attributes = r.sixel = true;
             r.sixelMaxW = 1380;
             r.sixelMaxH = 520;
         })},
        {"a VT100 without graphics", "\x1b[?1;2c", with([](auto& r) { r.attributes = true; })},
        {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;600;1200t\x1b[6;20;10t\x1b[?62;22c", with([](auto& r) {
             // The answers ending in t give the height first: 4;600;1200 is an area 1200 wide and
             // 600 high, and 6;20;10 a cell 10 wide and 20 high.
             r.attributes = r.kitty = true;
             r.areaH = 600;
             r.areaW = 1200;
             r.cellH = 20;
             r.cellW = 10;
         })},
        {"kitty refusing the image", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62c",
         with([](auto& r) { r.attributes = true; })},
        {"a string ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07\x1b[?6c", with([](auto& r) { r.attributes = true; })},
        {"nothing asked, nothing known", "", TerminalReplies{}},
    };
    for (const Answer& c : cases) {
        // Zero means all in one read. The other sizes cut the answers at different places, down to
        // single bytes, so that a cut falls within numbers, introducers and terminators alike.
        for (size_t split : {size_t(0), size_t(1), size_t(3), size_t(7)}) {
            TtyKeyParser parser;
            std::vector<TtyEvent> out;
            if (split == 0) {
                parser.Feed(c.bytes, &out);
            } else {
                for (size_t at = 0; at < c.bytes.size(); at += split)
                    parser.Feed(c.bytes.substr(at, split), &out);
            }
            EXPECT_FALSE(parser.Pending()) << c.text << " in pieces of " << split;
            // One plain key shows that the parser is back at its start. If part of an answer were
            // still open, the "a" would be swallowed; if part had been typed, more than one key
            // would come out.
            parser.Feed("a", &out);
            parser.Expire(&out);
            EXPECT_EQ(Keys(out), std::vector<uint16_t>{0x1E61}) << c.text << ": only the key after the answers";
            // The replies collect in the parser across all reads and are looked up afterwards;
            // they do not arrive as events.
            const TerminalReplies& r = parser.Replies();
            EXPECT_EQ(r.attributes, c.want.attributes) << c.text;
            EXPECT_EQ(r.sixel, c.want.sixel) << c.text;
            EXPECT_EQ(r.kitty, c.want.kitty) << c.text;
            EXPECT_EQ(r.cellW, c.want.cellW) << c.text;
            EXPECT_EQ(r.cellH, c.want.cellH) << c.text;
            EXPECT_EQ(r.areaW, c.want.areaW) << c.text;
            EXPECT_EQ(r.areaH, c.want.areaH) << c.text;
            EXPECT_EQ(r.sixelMaxW, c.want.sixelMaxW) << c.text;
            EXPECT_EQ(r.sixelMaxH, c.want.sixelMaxH) << c.text;
        }
    }
}

// Through a multiplexer xterm's 8-bit meta keys arrive as UTF-8 characters: those the palmtop
// cannot show are Alt with their 7-bit key, those it can show stay characters, as they do
// without a multiplexer.
TEST(TtyKeys, MetaCharactersThroughAMultiplexer)
{
    struct MetaCase {
        const char* text;
        std::string bytes;
        // Two expectations for the same bytes: with meta characters taken as Alt, and without.
        std::vector<uint16_t> multiplexer, direct;
    };
    // C3 B0 is U+00F0; without its top bit that is 0x70, p, hence Alt+P. U+00E9 would be the
    // letter i in the same way, but code page 437 has it as 0x82, so it stays a character. U+00AD
    // leads to a minus sign, for which Alt has no code.
    const MetaCase cases[] = {
        {"Alt+p as U+00F0", "\xc3\xb0", {0x1900}, {}},
        {"Alt+x as U+00F8", "\xc3\xb8", {0x2D00}, {}},
        {"Alt+Shift+T as U+00D4", "\xc3\x94", {0x1400}, {}},
        {"Alt+3 as U+00B3", "\xc2\xb3", {0x7A00}, {}},
        {"e acute stays a character", "\xc3\xa9", {0x0082}, {0x0082}},
        {"Alt+- has no code", "\xc2\xad", {}, {}},
        {"a character beyond Latin-1 is no meta key", "\xe2\x82\xac", {}, {}},
        {"a raw meta byte is Alt either way", "\xf4", {0x1400}, {0x1400}},
    };
    for (const MetaCase& c : cases)
        for (bool through : {true, false}) {
            TtyKeyParser parser;
            // Set before the first byte, since it changes how the characters that follow are read.
            parser.TakeMetaCharacters(through);
            std::vector<TtyEvent> out;
            parser.Feed(c.bytes, &out);
            // Needed for the raw 0xF4, which could still be the first byte of a four-byte UTF-8
            // character.
            parser.Expire(&out);
            EXPECT_EQ(Keys(out), through ? c.multiplexer : c.direct) << c.text << (through ? ", through a multiplexer" : "");
        }
}

// A paste is one event with its first line, however it is split, and what follows it is keys
// again; its line breaks never press Enter.
TEST(TtyKeys, BracketedPasteIsOneEventWithItsFirstLine)
{
    struct Paste {
        const char* text;
        std::string bytes;
        // Whole events this time, not just key codes: a paste has key 0 and its text, a key has an
        // empty text.
        std::vector<TtyEvent> want;
    };
    // The text ends at the first CR or LF, and the rest up to the end mark is dropped. An empty
    // first line still gives an event, with no text. Escape sequences inside are kept as bytes, so
    // pasted text cannot press keys.
    const Paste cases[] = {
        {"two lines", "\x1b[200~pasted text\r\nsecond line\x1b[201~", {{0, "pasted text"}}},
        {"LF alone", "\x1b[200~one\ntwo\x1b[201~", {{0, "one"}}},
        {"keys around it", "a\x1b[200~x\x1b[201~b", {{0x1E61, ""}, {0, "x"}, {0x3062, ""}}},
        {"escape sequences inside are text", "\x1b[200~\x1b[A\x1b" "b\x1b[201~", {{0, "\x1b[A\x1b" "b"}}},
        {"an empty first line", "\x1b[200~\r\nlater\x1b[201~", {{0, ""}}},
        {"UTF-8 as it came", "\x1b[200~\xc3\xa9\xe2\x82\xac\x1b[201~", {{0, "\xc3\xa9\xe2\x82\xac"}}},
        {"a stray end mark is nothing", "\x1b[201~a", {{0x1E61, ""}}},
    };
    for (const Paste& c : cases) {
        // The full length gives a single read; the small sizes also cut the start and end marks.
        // The step must not be zero or the loop below would never advance, so no case may have
        // empty bytes.
        for (size_t split : {c.bytes.size(), size_t(1), size_t(2), size_t(5)}) {
            TtyKeyParser parser;
            std::vector<TtyEvent> out;
            for (size_t at = 0; at < c.bytes.size(); at += split)
                parser.Feed(c.bytes.substr(at, split), &out);
            parser.Expire(&out);
            EXPECT_EQ(out, c.want) << c.text << " in pieces of " << split;
            EXPECT_FALSE(parser.Pending()) << c.text;
        }
    }

    // A paste waits for its end mark, however slowly the rest comes.
    {
        TtyKeyParser parser;
        std::vector<TtyEvent> out;
        // The read stops within what could be the end mark ESC [ 201 ~. Those bytes are held back,
        // yet Pending stays false, so no timeout is started for them.
        parser.Feed("\x1b[200~abc\x1b[20", &out);
        EXPECT_FALSE(parser.Pending()) << "no escape delay inside a paste";
        parser.Expire(&out);
        parser.Feed("0~ok\rrest\x1b[201~", &out);
        // The next bytes complete ESC [ 200 ~, which is not the end mark, so the held bytes turn
        // out to be text. Expire in between must not have broken them off. The CR then ends the
        // first line and "rest" is dropped.
        EXPECT_EQ(out, (std::vector<TtyEvent>{{0, "abc\x1b[200~ok"}}));
    }

    // A huge paste keeps only a bounded start, and the keys after it still come.
    TtyKeyParser parser;
    std::vector<TtyEvent> out;
    parser.Feed("\x1b[200~", &out);
    // 100000 bytes without a line break or an end mark, so nothing but the limit itself can stop
    // the text from growing.
    for (int i = 0; i < 100; ++i) {
        parser.Feed(std::string(1000, 'x'), &out);
        // Checked after each read, so growth would show at once. The extra 8 bytes leave room for
        // a partly read end mark, which is 6 bytes long.
        EXPECT_LE(parser.Held(), TtyKeyParser::kMaxPaste + 8);
    }
    parser.Feed("\x1b[201~z", &out);
    // Stops the test here if the count is wrong, because the next lines index both events.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].paste, std::string(TtyKeyParser::kMaxPaste, 'x'));
    EXPECT_EQ(out[1].key, 0x2C7A);
}

TEST(TtyKeys, EscapeDelayFromTheEnvironment)
{
    struct Delay {
        const char* value;
        int want;
    };
    // Both ends of the range 0 to 10000 are accepted. Anything else gives the default of 60:
    // unset, empty, negative, too large even for a 32-bit number, or digits followed by a unit.
    // Such a value is not cut down to the nearest limit.
    const Delay cases[] = {{nullptr, 60}, {"", 60}, {"300", 300}, {"0", 0}, {"10000", 10000},
                           {"10001", 60}, {"99999999999999", 60}, {"-5", 60}, {"25ms", 60}};
    for (const Delay& c : cases)
        EXPECT_EQ(EscapeDelayMs(c.value), c.want) << (c.value ? c.value : "unset");
}

}  // namespace
