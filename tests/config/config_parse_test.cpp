// Reading the file: lines as read, the entries they give, and how they are written back.
#include <cstring>

#include "config/config_fixture.h"

namespace {

using ConfigParseTest = ConfigTest;

// Each line is loaded inside section S, its entry checked and the store saved. An entry without a
// key is written as its value alone, unless that text would read back differently.
TEST_F(ConfigParseTest, LinesAsReadAndWrittenBack)
{
    struct Case {
        std::string line;
        const char* key;
        std::string value;
        std::string written;
    };
    // A line is trimmed and split at its first =, and then quotes enclosing the value are taken
    // off: x=y=z gives x and y=z, and ' = ' gives a lone quote on either side. Quotes return only
    // where reading would otherwise trim or strip the value, as with '  padded  '. An empty key is
    // written with a leading = when the bare value would pass for a key line or a header, as in
    // =a=b and =[x].
    const Case cases[] = {
        {"a = 'b c'   ", "a", "b c", "a=b c"},
        {"x=y=z", "x", "y=z", "x=y=z"},
        {"''", "", "", ""},
        {"'", "", "'", "'"},
        {"'abc", "", "'abc", "'abc"},
        {"'a'b'", "", "a'b", "a'b"},
        {"k=''", "k", "", "k="},
        {"k = '  padded  '", "k", "  padded  ", "k='  padded  '"},
        {"k=''q''", "k", "'q'", "k=''q''"},
        {"[k=v]x", "[k", "v]x", "[k=v]x"},
        {"' = '", "'", "'", "'='"},
        {" = a=b", "", "a=b", "=a=b"},
        {"'[x]'", "", "[x]", "=[x]"},
        {"' pad '", "", " pad ", "' pad '"},
        {"k=\"q\"", "k", "\"q\"", "k=\"q\""},
        {"; note", "", "; note", "; note"},
        {";k = v", ";k", "v", ";k=v"},
        {"=v", "", "v", "v"},
        {" \t\v\f spaced \t", "", "spaced", "spaced"},
        {"", "", "", ""},
        {"a\rb", "", "a\rb", "a\rb"},
        {"k=v\r", "k", "v", "k=v"},
        {std::string("ab\0cd", 5), "", "ab", "ab"},
        {"\xE9t\xE9=\xFF", "\xE9t\xE9", "\xFF", "\xE9t\xE9=\xFF"},
    };
    for (const Case& c : cases) {
        FreeConfig();
        Load("[S]\r\n" + c.line + "\r\n");
        ASSERT_NE(firstEntry->next, nullptr) << c.line;
        // The first entry stands for the file and the second for the header, so the tested line
        // gives the third.
        ConfigEntry* e = firstEntry->next->next;
        ASSERT_NE(e, nullptr) << c.line;
        EXPECT_STREQ(e->section, "S") << c.line;
        EXPECT_STREQ(e->key, c.key) << c.line;
        EXPECT_EQ(std::string(e->value), c.value) << c.line;
        EXPECT_EQ(Saved(), "[S]\r\n" + c.written + "\r\n") << c.line;
    }
}

// What is written reads back as the same entries, so nothing the user typed is lost on the
// next load: blanks at the ends, enclosing quotes, and lines that would change their kind.
TEST_F(ConfigParseTest, WrittenEntriesReadBackAsThemselves)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // Written bare, [k=v] would read as a header and '' as an empty value, and the tab and the
    // outer blanks would be trimmed away.
    const Case cases[] = {{"InitString", " \\027E"}, {"InitString", "\\027E "}, {"TermString", "'quoted'"},
                          {"TermString", "''"},        {"[k", "v]"},             {"[k", "]"},
                          {"k", "a = b"},              {"k", "\t"}};
    for (const Case& c : cases) {
        FreeConfig();
        SetConfigString("Settings", c.key, c.value);
        std::string bytes = Saved();
        FreeConfig();
        Load(bytes);
        EXPECT_STREQ(GetConfigString("Settings", c.key, "(missing)"), c.value) << bytes;
        EXPECT_EQ(Saved(), bytes) << c.key << "=" << c.value;
    }
}

TEST_F(ConfigParseTest, TheFileEntryAndLinesBeforeTheFirstHeader)
{
    Load("top=1\r\n\r\n[Settings]\r\nk=v\r\n");
    EXPECT_EQ(Entries(),
              "C:\\ENVTUNE.CFG||C:\\ENVTUNE.CFG|0\n"
              "C:\\ENVTUNE.CFG|top|1|1\n"
              "C:\\ENVTUNE.CFG|||2\n"
              "Settings||Settings|3\n"
              "Settings|k|v|4\n");
    EXPECT_STREQ(loadedName, "C:\\ENVTUNE.CFG");
    // Addresses are compared here, not text.
    EXPECT_EQ(firstEntry->section, firstEntry->next->section);   // one string for the run
    EXPECT_NE(firstEntry->next->next->next->section, firstEntry->section);
    EXPECT_EQ(Saved(), "top=1\r\n\r\n[Settings]\r\nk=v\r\n");
}

TEST_F(ConfigParseTest, AHeaderWithBlanksInsideNamesAPaddedSection)
{
    Load("[ Settings ]\r\nPageLength=70\r\n");
    // Blanks inside the brackets stay part of the name, so a lookup without them misses and gives
    // the fallback 60.
    EXPECT_STREQ(GetConfigString("Settings", "PageLength", "60"), "60");
    EXPECT_STREQ(GetConfigString(" Settings ", "PageLength", "60"), "70");
    EXPECT_EQ(Saved(), "Settings\r\nPageLength=70\r\n");
}

TEST_F(ConfigParseTest, HeaderEdgeCases)
{
    // Outer blanks are trimmed before the brackets are looked at, and just one pair is taken off,
    // so [[two]] names [two]. A header needs both brackets: [x and ] are plain lines of the
    // section before them.
    Load("[]\r\n[a=b]\r\n[x\r\n]\r\n  [Trim]  \r\n[[two]]\r\n");
    EXPECT_EQ(Entries(),
              "C:\\ENVTUNE.CFG||C:\\ENVTUNE.CFG|0\n"
              "|||1\n"
              "a=b|a|b|2\n"
              "a=b||[x|3\n"
              "a=b||]|4\n"
              "Trim||Trim|5\n"
              "[two]||[two]|6\n");
    EXPECT_EQ(Saved(), "[]\r\na=b\r\n[x\r\n]\r\n[Trim]\r\n[[two]]\r\n");
}

// A line longer than one read takes is one entry: its first 255 characters are read as the
// line, the rest is kept to be written back, and none of it is read as a line of its own.
TEST_F(ConfigParseTest, LongLinesAreReadAsTheirFirst255AndKeptWhole)
{
    // With the two characters of "; " or "k=" in front this makes exactly 255, so what follows
    // begins where a second read would start.
    const std::string x253(253, 'x');
    struct Case {
        const char* text;
        std::string line;    // without its break
        std::string key;     // of the entry it gives
        size_t valueLength;
    };
    // In the last case the first 255 characters are k=v and 252 blanks; the blanks are trimmed,
    // which leaves a value of one character.
    const Case cases[] = {
        {"254 characters", std::string(254, 'a'), "", 254},
        {"255 characters", std::string(255, 'a'), "", 255},
        {"256 characters", std::string(256, 'a'), "", 255},
        {"511 characters", std::string(511, 'a'), "", 255},
        {"more than a 64 KB block", std::string(70000, 'a'), "", 255},
        {"a long comment that names a key", "; " + x253 + "PageLength=77", "", 255},
        {"a long comment that names a header", "; " + x253 + "[Other]", "", 255},
        {"a long key line", "k=" + x253 + "tail", "k", 253},
        {"a key line whose value goes on with blanks", "k=v" + std::string(300, ' ') + "w", "k", 1},
    };
    for (const Case& c : cases) {
        FreeConfig();
        const std::string bytes = "[Settings]\r\n" + c.line + "\r\nPageLength=50\r\nafter=1\r\n";
        Load(bytes);
        size_t n = 0;
        for (ConfigEntry* e = firstEntry; e; e = e->next)
            ++n;
        EXPECT_EQ(n, 5u) << c.text << ": the file entry and one entry a line";
        const ConfigEntry* e = firstEntry->next->next;
        EXPECT_EQ(e->key, c.key) << c.text;
        EXPECT_EQ(std::strlen(e->value), c.valueLength) << c.text;
        EXPECT_EQ(e->line, 2) << c.text;
        EXPECT_STREQ(lastEntry->section, "Settings") << c.text;
        EXPECT_EQ(lastEntry->line, 4) << c.text;
        EXPECT_STREQ(GetConfigString("Settings", "PageLength", "60"), "50") << c.text;
        EXPECT_STREQ(GetConfigString("Settings", "after", ""), "1") << c.text;
        EXPECT_TRUE(Saved() == bytes) << c.text << ": written back whole";
    }
}

// A long key line whose value is replaced is the key and its new value from then on; a long line
// that stays keeps its text while values around it change.
TEST_F(ConfigParseTest, ALongLineGivesWayOnlyToANewValueOfItsOwn)
{
    const std::string comment = "; " + std::string(300, 'c');
    Load("[Settings]\r\nk=" + std::string(300, 'v') + "\r\n" + comment + "\r\nm=1\r\n");
    // Giving k a new value must drop the text kept for its 302-character line, or the save would
    // bring the old value back.
    SetConfigString("Settings", "k", "new");
    SetConfigString("Settings", "m", "2");
    SetConfigString("Settings", "added", "3");
    EXPECT_EQ(Saved(), "[Settings]\r\nk=new\r\n" + comment + "\r\nm=2\r\nadded=3\r\n");
}

// The line break after 255 characters ends that line: writing back what was read, again and
// again, changes nothing.
TEST_F(ConfigParseTest, SavingWhatWasReadAgainChangesNothing)
{
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"255 characters", std::string(255, 'a') + "\r\nk=v\r\n"},
        {"255 characters at the end", "k=v\r\n" + std::string(255, 'a') + "\r\n"},
        {"255 characters, LF alone", std::string(255, 'a') + "\nk=v\n"},
        {"510 characters", std::string(510, 'b') + "\r\n"},
        {"256 characters", std::string(256, 'c') + "\r\n"},
        {"a key line of 255", "k=" + std::string(253, 'v') + "\r\n\r\nnext=1\r\n"},
        {"255 then a blank line", std::string(255, 'd') + "\r\n\r\n"},
        {"255 then Ctrl-Z", std::string(255, 'e') + "\x1A"},
        {"255 without a final line break", std::string(255, 'f')},
    };
    for (const Case& c : cases) {
        FreeConfig();
        Load(c.bytes);
        // The first save may differ from the input, as with LF alone or a missing final break, so
        // the second save is compared with the first.
        std::string once = Saved();
        FreeConfig();
        Load(once);
        EXPECT_EQ(Saved(), once) << c.text;
    }
    FreeConfig();
    // The break that ends the 255 characters must not add a blank line, and the real blank line
    // after it must survive.
    Load(std::string(255, 'a') + "\r\n\r\nk=v\r\n");
    EXPECT_EQ(Saved(), std::string(255, 'a') + "\r\n\r\nk=v\r\n") << "a blank line of its own stays";
}

TEST_F(ConfigParseTest, BadInputHasADefinedResult)
{
    struct Case {
        const char* text;
        std::string bytes;
        std::string saved;
    };
    // The strings with a NUL carry their length, since they would end there otherwise, and \x1A is
    // kept apart from the b, which would count as another hex digit. A NUL drops the rest of its
    // line, Ctrl-Z the rest of the file. A lone CR ends no line, so a's value runs on through b=2.
    const Case cases[] = {
        {"Ctrl-Z in the middle ends the file", std::string("a=1\r\n\x1A" "b=2\r\n", 11), "a=1\r\n"},
        {"no final newline", "a=1\r\nb=2", "a=1\r\nb=2\r\n"},
        {"LF alone", "a=1\nb=2\n", "a=1\r\nb=2\r\n"},
        {"lone CR joins the lines", "a=1\rb=2\r\n", "a=1\rb=2\r\n"},
        {"NUL cuts the rest of the piece", std::string("a=1\0junk\r\nb=2\r\n", 15), "a=1\r\nb=2\r\n"},
        {"NUL cuts the rest of a long line", std::string("a=1\0", 4) + std::string(300, 'j') + "\r\nb=2\r\n",
         "a=1\r\nb=2\r\n"},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        FreeConfig();
        Load(c.bytes);
        EXPECT_EQ(Saved(), c.saved) << c.text;
    }
}

TEST_F(ConfigParseTest, BinaryJunkLoadsAndSavesAsDosText)
{
    std::string junk;
    // The fixed seed gives the same 20,000 bytes in each run; unsigned multiplication wraps at 32
    // bits by the language's rules.
    uint32_t seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        junk += static_cast<char>(seed >> 16);
    }
    Load(junk);
    std::string saved = Saved();
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] == '\n') {
            ASSERT_TRUE(i > 0 && saved[i - 1] == '\r') << i;
        }
    }
    // Reading stops at the first Ctrl-Z, so none gets into the store to be written.
    EXPECT_EQ(saved.find('\x1A'), std::string::npos);
}

TEST_F(ConfigParseTest, AFileJustWithinTheBoundLoadsEditsAndSaves)
{
    std::string bytes;
    // The last generated line passes the limit by less than its own length, so the 27 bytes added
    // after the loop still fit in the 100 left free.
    for (int i = 0; bytes.size() < CONFIG_MAX_BYTES - 100; ++i)
        bytes += "key" + std::to_string(i) + " = value" + std::to_string(i) + "\r\n";
    bytes += "[Settings]\r\nPageLength=66\r\n";
    ASSERT_LE(bytes.size(), CONFIG_MAX_BYTES);
    Load(bytes);
    EXPECT_STREQ(GetConfigString("Settings", "PageLength", "60"), "66");
    EXPECT_STREQ(GetConfigString("C:\\ENVTUNE.CFG", "key7", ""), "value7");
    SetConfigInt("Settings", "PageLength", 70);
    std::string saved = Saved();
    // These 32 characters are two lines of 13 and the first 6 of the third; the blanks around =
    // are gone.
    EXPECT_EQ(saved.substr(0, 32), "key0=value0\r\nkey1=value1\r\nkey2=v");
    // These 29 are a line break of 2, the header line of 12 and the key line of 15.
    EXPECT_EQ(saved.substr(saved.size() - 29), "\r\n[Settings]\r\nPageLength=70\r\n");
}

}  // namespace
