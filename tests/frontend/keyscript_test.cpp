// The headless front end's key script.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frontend/headless/headless.h"
#include "frontend/headless/keyscript.h"
#include "machine/notes/host_notes.h"
#include "machine/screen/framebuffer.h"

namespace {

// Drops the screenshot steps, so a test compares key codes alone.
std::vector<uint16_t> Keys(const std::vector<KeyStep>& steps)
{
    std::vector<uint16_t> keys;
    for (const KeyStep& s : steps)
        if (s.kind == KeyStep::KEY)
            keys.push_back(s.key);
    return keys;
}

// Each token must give exactly one step. Names and the A- and S- prefixes are matched without
// regard to case, so both A-r and A-R give 1300h: the scan code in the high byte and no character
// in the low one. A hex token is taken as the code itself, so 0X41 is 0041h with no scan code
// added.
TEST(KeyScript, TokensAndTheirCodes)
{
    struct Case {
        const char* text;
        uint16_t want;
    };
    const Case cases[] = {
        {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Tab", 0x0F09},   {"S-Tab", 0x0F00}, {"BS", 0x0E08},
        {"Space", 0x3920}, {"Up", 0x4800},   {"Down", 0x5000},  {"Left", 0x4B00},  {"Right", 0x4D00},
        {"Home", 0x4700},  {"End", 0x4F00},  {"PgUp", 0x4900},  {"PgDn", 0x5100},  {"Ins", 0x5200},
        {"Del", 0x5300},   {"F1", 0x3B00},   {"F2", 0x3C00},    {"F5", 0x3F00},    {"F9", 0x4300},
        {"F10", 0x4400},   {"Cut", 0xD400},  {"Copy", 0xD500},  {"Paste", 0xD600},
        {"enter", 0x1C0D}, {"ESC", 0x011B},  {"s-tab", 0x0F00}, {"pgdn", 0x5100},  {"f10", 0x4400},
        {"A-r", 0x1300},   {"A-R", 0x1300},  {"a-a", 0x1E00},   {"A-z", 0x2C00},   {"A-q", 0x1000},
        {"A-m", 0x3200},   {"A-1", 0x7800},  {"A-9", 0x8000},   {"A-0", 0x8100},
        {"0x1C0D", 0x1C0D}, {"0xd400", 0xD400}, {"0X41", 0x0041}, {"0x0", 0x0000},
    };
    for (const Case& c : cases) {
        std::vector<KeyStep> steps;
        std::string bad;
        ASSERT_TRUE(ParseKeyScript(c.text, &steps, &bad)) << c.text << " refused as " << bad;
        ASSERT_EQ(steps.size(), 1u) << c.text;
        EXPECT_EQ(steps[0].key, c.want) << c.text;
    }
}

TEST(KeyScript, QuotedTextTypesEachCharacterWithItsScanCode)
{
    struct Case {
        const char* text;
        std::vector<uint16_t> want;
    };
    // The high byte is the key's scan code, the low byte the character. A shifted character shares
    // its key's scan code: { is 1A7Bh. Inside quotes a backslash escapes a quote or another
    // backslash, so the path case yields a single 2B5Ch for each doubled one. Byte 81h has no scan
    // code here and arrives as 0081h.
    const Case cases[] = {
        {R"("aZ1")", {0x1E61, 0x2C5A, 0x0231}},
        {R"("a b")", {0x1E61, 0x3920, 0x3062}},
        {R"("\"")", {0x2822}},
        {R"("\\")", {0x2B5C}},
        {R"("c:\\_dat\\x.ndb")", {0x2E63, 0x273A, 0x2B5C, 0x0C5F, 0x2064, 0x1E61, 0x1474, 0x2B5C, 0x2D78, 0x342E,
                                   0x316E, 0x2064, 0x3062}},
        {R"("" Enter)", {0x1C0D}},
        {R"(Tab "{}" Esc)", {0x0F09, 0x1A7B, 0x1B7D, 0x011B}},
        {"\"\x81\"", {0x0081}},
    };
    for (const Case& c : cases) {
        std::vector<KeyStep> steps;
        std::string bad;
        ASSERT_TRUE(ParseKeyScript(c.text, &steps, &bad)) << c.text << " refused as " << bad;
        EXPECT_EQ(Keys(steps), c.want) << c.text;
    }
}

// Empty quoted texts type nothing, however many follow one another, as a generated script may
// have them.
TEST(KeyScript, ALongRunOfEmptyQuotesTypesNothing)
{
    // A million in a row shows up a parser that calls itself once for each empty text, since it
    // would need a million stack frames. The Enter at the end proves that parsing got past them
    // all.
    std::string script;
    for (int i = 0; i < 1000000; ++i)
        script += "\"\" ";
    std::vector<KeyStep> steps;
    std::string bad;
    ASSERT_TRUE(ParseKeyScript(script + "Enter \"\"", &steps, &bad)) << bad;
    EXPECT_EQ(Keys(steps), std::vector<uint16_t>{0x1C0D});
}

TEST(KeyScript, UnknownTokensAreRefusedByName)
{
    struct Case {
        const char* text;
        const char* bad;
    };
    // Refusals cover a bare letter outside quotes, Alt with no key, an unknown key or two keys,
    // hex with no digits or more than 16 bits, a shot without a file name, and escapes other than
    // the two allowed. A comma is no separator, so it stays part of the token that is named.
    const Case cases[] = {
        {"Enter XYZ Esc", "XYZ"}, {"a", "a"},          {"A-", "A-"},        {"A-&", "A-&"},
        {"A-ab", "A-ab"},         {"0x", "0x"},        {"0x12345", "0x12345"}, {"0xG1", "0xG1"},
        {"F11", "F11"},           {"shot=", "shot="},  {"\"abc", "\"abc"},   {R"("a\nb")", R"("a\nb")"},
        {R"("ab"c)", R"("ab"c)"}, {"Enter, Esc", "Enter,"},
        // A bad quote is named up to its first white space, wherever the fault lies.
        {"\"a b", "\"a"},           {R"("a b\x")", "\"a"},  {R"("a\)", R"("a\)"},  {"\"a\\ b\"", "\"a\\"},
        {R"(Esc "ab""c")", R"("ab""c")"}, {"\"a\"\r\nEsc\t\"b", "\"b"},
    };
    for (const Case& c : cases) {
        std::vector<KeyStep> steps;
        std::string bad;
        EXPECT_FALSE(ParseKeyScript(c.text, &steps, &bad)) << c.text;
        EXPECT_EQ(bad, c.bad) << c.text;
    }
}

TEST(KeyScript, ShotsStandBetweenKeys)
{
    std::vector<KeyStep> steps;
    std::string bad;
    // Spaces, tabs and newlines all separate tokens, also at either end of the script. The shot=
    // prefix ignores case like the key names, but what follows it must not be folded, as host file
    // names may differ by case alone.
    ASSERT_TRUE(ParseKeyScript("  shot=a.png\tF10\nSHOT=Dir/B.png  F3 ", &steps, &bad));
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, KeyStep::SHOT);
    EXPECT_EQ(steps[0].file, "a.png");
    EXPECT_EQ(steps[1].key, 0x4400);
    EXPECT_EQ(steps[2].file, "Dir/B.png") << "the file name keeps its spelling";
    EXPECT_EQ(steps[3].key, 0x3D00);
}

TEST(KeyScriptDeath, ABadScriptExitsWithStatus2NamingTheToken)
{
    // The exit happens in a child process, so the test program itself goes on; the text is matched
    // against what the child wrote to stderr.
    EXPECT_EXIT(ExitBadKeyScript("unknown key script token 'XYZ'"), ::testing::ExitedWithCode(2),
                "envtune: unknown key script token 'XYZ'");
}

class HeadlessTest : public ::testing::Test {
protected:
    // A failed shot of an earlier test would decide this one's status.
    void SetUp() override { TakeHostNotes(); }

    // Parses the script and makes the front end the keyboard's source. The keyboard gets a bare
    // pointer, so the caller must hold the result for as long as it reads keys.
    std::unique_ptr<HeadlessFrontend> Make(const char* script)
    {
        KeyScript keyScript;
        std::string error;
        EXPECT_TRUE(ReadKeyScript(script, &keyScript, &error)) << error;
        auto frontend = std::make_unique<HeadlessFrontend>(screen, keys, std::move(keyScript));
        keys.SetSource(frontend.get());
        return frontend;
    }

    Framebuffer screen;
    Keyboard keys;
};

TEST_F(HeadlessTest, KeysArriveInScriptOrder)
{
    // Four tokens but five keys: the quoted text gives one for o and one for k.
    auto frontend = Make("Tab \"ok\" A-r 0x0100");
    std::vector<uint16_t> got;
    for (int i = 0; i < 5; ++i)
        got.push_back(keys.ReadKey());
    EXPECT_EQ(got, (std::vector<uint16_t>{0x0F09, 0x186F, 0x256B, 0x1300, 0x0100}));
    EXPECT_TRUE(frontend->AtEnd());
}

TEST_F(HeadlessTest, PollingSeesTypedAheadKeysButNotKeysBehindAShot)
{
    // The folder does not exist, so the shot cannot be written; Enter must arrive all the same.
    // Polling stops at the shot because the picture should be taken only once the program has
    // finished drawing and waits.
    auto frontend = Make("Esc shot=/nonexistent-dir/x.png Enter");
    uint16_t key = 0;
    EXPECT_TRUE(keys.KeyWaiting(&key));
    EXPECT_EQ(key, 0x011B);
    EXPECT_EQ(keys.ReadKey(), 0x011B);
    EXPECT_FALSE(keys.KeyWaiting()) << "the shot waits for the program to wait for a key";
    EXPECT_EQ(keys.ReadKey(), 0x1C0D);
}

TEST_F(HeadlessTest, AnExhaustedScriptExitsWithStatus3)
{
    auto frontend = Make("Enter");
    EXPECT_EQ(keys.ReadKey(), 0x1C0D);
    // The anchors require the message to be all that the child writes to stderr.
    EXPECT_EXIT(keys.ReadKey(), ::testing::ExitedWithCode(3), "^envtune: key script exhausted\n$");
}

// Reads a PNG back with libpng: its size and the grey value of one pixel.
bool ReadPng(const std::string& path, png_uint_32* width, png_uint_32* height, int x, int y, int* grey)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Asking for grey makes libpng convert whatever the file stores to one byte a pixel. The row
    // stride of 0 passed below means rows without padding, so pixel (x, y) lies at y * width + x.
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    *width = image.width;
    *height = image.height;
    *grey = pixels[y * image.width + x];
    return true;
}

TEST_F(HeadlessTest, ShotWritesTheScreenAsItStandsBeforeTheNextKey)
{
    std::string path = ::testing::TempDir() + "envtune_shot.png";
    // A picture left by an earlier run would otherwise pass for this one.
    std::remove(path.c_str());
    auto frontend = Make(("shot=" + path + " Enter").c_str());
    screen.SetMode(0x06);
    // The box runs from the pen position (100,50) to (120,60), so (110,55) lies inside it and
    // (10,10) well outside.
    screen.Move(100, 50);
    screen.Box(1, 120, 60);
    // The shot is taken within this wait, before Enter is handed over, so all drawing must come
    // first.
    EXPECT_EQ(keys.ReadKey(), 0x1C0D);
    png_uint_32 width = 0, height = 0;
    int inside = -1, outside = -1;
    ASSERT_TRUE(ReadPng(path, &width, &height, 110, 55, &inside));
    ASSERT_TRUE(ReadPng(path, &width, &height, 10, 10, &outside));
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 200u);
    EXPECT_EQ(inside, 0) << "colour 1 is black";
    EXPECT_EQ(outside, 255) << "colour 0 is white";
}

}  // namespace

// A script from a file is read a block at a time: tokens and quoted texts that straddle a
// block's end come out whole, and a bad token far in is found all the same.
TEST(KeyScript, AScriptReadFromAFileIsTheSameAcrossItsBlocks)
{
    struct Case {
        const char* what;
        std::string text;
        size_t keys;
        const char* bad;
    };
    // After 65,533 spaces F10 fills bytes 65,533 to 65,535, the last three of the first 64 KiB,
    // and only the byte after them shows that the name has ended. In the escape case the backslash
    // is byte 65,535 and the quote it escapes is byte 65,536.
    const std::string pad(65533, ' ');
    const Case cases[] = {
        {"a key name across the first block's end", pad + "F10 Esc", 2, ""},
        {"a quoted text longer than a block", "\"" + std::string(70000, 'a') + "\" Esc", 70001, ""},
        {"an escape across the block's end", std::string(65534, ' ') + "\"\\\"\"", 1, ""},
        {"a bad token after two blocks of keys", std::string(140000, ' ') + "Enter Frobnicate", 1, "Frobnicate"},
    };
    for (const Case& c : cases) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(c.text.data(), 1, c.text.size(), file), c.text.size());
        // Writing left the position at the end of the file.
        std::rewind(file);
        KeyScriptReader reader{ScriptChars(file)};
        KeyStep step;
        std::string bad;
        size_t keys = 0;
        int got;
        // Next gives a positive value for a step, 0 at the end and -1 for a bad token. Keys before
        // a bad token still count, so the last case expects the one Enter and then the refusal.
        while ((got = reader.Next(&step, &bad)) > 0)
            keys += step.kind == KeyStep::KEY;
        EXPECT_EQ(got, *c.bad ? -1 : 0) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
        EXPECT_EQ(bad, c.bad) << c.what;
        // Read again from the start, as the run does after the check.
        ASSERT_TRUE(reader.Rewind()) << c.what;
        // The second pass must give the same count, which shows that Rewind clears both the file
        // position and whatever was held over from the last block.
        size_t again = 0;
        while (reader.Next(&step, &bad) > 0)
            again += step.kind == KeyStep::KEY;
        EXPECT_EQ(again, c.keys) << c.what;
    }
}
