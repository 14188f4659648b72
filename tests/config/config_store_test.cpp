// Looking up, storing and adding values; where new lines go; writing the store back.
#include <filesystem>

#include "config/config_fixture.h"

namespace {

using ConfigStoreTest = ConfigTest;

// Most tests load a text with Load, edit it through the Set, Add and Insert calls and compare the
// whole result of Saved, so a line in the wrong place fails as surely as a wrong value. The
// entries hang in one list between firstEntry and lastEntry, shared by all calls, so each step
// builds on the edits before it. The text below packs in duplicate keys, a repeated header and
// headers differing only in case; later tests cover file naming, failed writes and freeing.
const char* kUserFile =
    "; my settings\r\n"
    "\r\n"
    "[Other]\r\n"
    "PageLength = 10\r\n"
    "[Settings]\r\n"
    "TopMargin = '4'\r\n"
    "PageLength=50\r\n"
    "PageLength=51\r\n"
    "; comment at the end\r\n"
    "\r\n"
    "[Empty]\r\n"
    "[settings]\r\n"
    "BottomMargin=9\r\n"
    "[Settings]\r\n"
    "InitString=second\r\n";

TEST_F(ConfigStoreTest, LookupsUseTheFirstMatchInListOrder)
{
    Load(kUserFile);
    const char* def = "default";
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    };
    const Case cases[] = {
        {"Settings", "TopMargin", "4"},
        {"Settings", "PageLength", "50"},
        {"Other", "PageLength", "10"},
        {"Settings", "BottomMargin", "default"},   // names compare byte for byte
        {"settings", "BottomMargin", "9"},
        {"Settings", "InitString", "second"},      // a second header of the name is searched too
        {"Settings", "pagelength", "default"},
        {"Nowhere", "PageLength", "default"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetConfigString(c.section, c.key, def), c.want) << c.section << " " << c.key;
    // Both sides are pointers here, so this checks that a miss hands back the caller's own
    // default, not merely equal text.
    EXPECT_EQ(GetConfigString("Settings", "Missing", def), def);
}

TEST_F(ConfigStoreTest, AnUneditedLoadAndSaveGivesTheNormalisedFile)
{
    Load(kUserFile);
    // Loading drops the blanks around the equals sign and the quotes around 4, so those cannot
    // come back. Comments, blank lines, duplicate keys and repeated headers do.
    EXPECT_EQ(Saved(),
              "; my settings\r\n\r\n[Other]\r\nPageLength=10\r\n[Settings]\r\nTopMargin=4\r\nPageLength=50\r\n"
              "PageLength=51\r\n; comment at the end\r\n\r\n[Empty]\r\n[settings]\r\nBottomMargin=9\r\n"
              "[Settings]\r\nInitString=second\r\n");
}

TEST_F(ConfigStoreTest, StoringKeepsEveryOtherLineInPlace)
{
    Load(kUserFile);
    SetConfigString("Settings", "PageLength", "66");     // replaces the first of two
    SetConfigInt("Settings", "BottomMargin", -5);        // after the last key line, above the comment
    SetConfigString("Empty", "K", "v");                  // directly below a header without keys
    SetConfigString("Settings", "InitString", "first");  // only the first run is searched
    SetConfigString("New", "A", "1");                    // a new section at the end
    AddConfigString("New", "A", "2");                    // adding always adds
    AddConfigInt("Other", "PageLength", 0);
    // BottomMargin is new, so it goes below PageLength=51. That makes it the last key line of the
    // run, and InitString then lands below it although the later [Settings] run already holds that
    // key.
    EXPECT_EQ(Saved(),
              "; my settings\r\n"
              "\r\n"
              "[Other]\r\n"
              "PageLength=10\r\n"
              "PageLength=0\r\n"
              "[Settings]\r\n"
              "TopMargin=4\r\n"
              "PageLength=66\r\n"
              "PageLength=51\r\n"
              "BottomMargin=-5\r\n"
              "InitString=first\r\n"
              "; comment at the end\r\n"
              "\r\n"
              "[Empty]\r\n"
              "K=v\r\n"
              "[settings]\r\n"
              "BottomMargin=9\r\n"
              "[Settings]\r\n"
              "InitString=second\r\n"
              "[New]\r\n"
              "A=1\r\n"
              "A=2\r\n");
    // Line numbers follow the lines as they would be written.
    int16_t line = 0;
    // Headers, comments and blank lines take numbers too. A loaded store counts from 0, so the 22
    // lines above run from 0 to 21.
    for (ConfigEntry* e = firstEntry; e; e = e->next)
        EXPECT_EQ(e->line, line++) << e->value;
}

TEST_F(ConfigStoreTest, ALowerCaseHeaderGetsASecondSettingsSection)
{
    Load("[settings]\r\nPageLength=70\r\n");
    EXPECT_STREQ(GetConfigString("Settings", "PageLength", "60"), "60");
    // The lookup has just missed PageLength=70 because its header differs in case. The store
    // misses it for the same reason and appends a new section, leaving the old value alone.
    SetConfigInt("Settings", "PageLength", 60);
    EXPECT_EQ(Saved(), "[settings]\r\nPageLength=70\r\n[Settings]\r\nPageLength=60\r\n");
}

TEST_F(ConfigStoreTest, SixSettingsIntoAnEmptyStoreGiveTheHeaderAndSixLines)
{
    LoadConfigFile("C:\\NOSUCH.CFG");
    EXPECT_EQ(firstEntry, nullptr);
    SetConfigString("Settings", "LastFile", "c:\\_dat\\notes.ndb");
    SetConfigInt("Settings", "PageLength", 60);
    SetConfigInt("Settings", "TopMargin", 3);
    SetConfigInt("Settings", "BottomMargin", 2);
    SetConfigString("Settings", "InitString", "\\027(8U");
    // An empty value still gets its line, and the backslashes in the values above are written
    // exactly as stored.
    SetConfigString("Settings", "TermString", "");
    EXPECT_EQ(Saved(),
              "[Settings]\r\n"
              "LastFile=c:\\_dat\\notes.ndb\r\n"
              "PageLength=60\r\n"
              "TopMargin=3\r\n"
              "BottomMargin=2\r\n"
              "InitString=\\027(8U\r\n"
              "TermString=\r\n");
}

TEST_F(ConfigStoreTest, IntegersAsSignedDecimalText)
{
    // The list ends at both limits of int16_t. -32768 matters because its positive counterpart
    // does not fit in 16 bits.
    const int16_t cases[] = {0, 7, -5, 999, -99, 32767, -32768};
    for (int16_t v : cases) {
        SetConfigInt("S", "n", v);
        EXPECT_EQ(GetConfigString("S", "n", ""), std::to_string(v)) << v;
    }
}

TEST_F(ConfigStoreTest, InsertingNumbersAndLinksTheEntry)
{
    EXPECT_EQ(InsertConfigEntry("S", "", "S", lastEntry), 1);
    EXPECT_EQ(InsertConfigEntry("S", "b", "2", lastEntry), 2);
    // Inserting behind the header pushes b from 2 to 3, and the T header put in front later moves
    // all three up once more, which gives 1 to 4 below.
    EXPECT_EQ(InsertConfigEntry("S", "a", "1", firstEntry), 2);
    EXPECT_EQ(InsertConfigEntry("T", "", "T", nullptr), 1);   // no predecessor: at the front
    EXPECT_EQ(Entries(), "T||T|1\nS||S|2\nS|a|1|3\nS|b|2|4\n");
    // Two steps back and two forward must meet again, which proves the prev and next links agree
    // after inserts in the middle and at the front.
    EXPECT_EQ(lastEntry->prev->prev->next->next, lastEntry);
    EXPECT_EQ(firstEntry->next->next->section, firstEntry->next->section);
}

TEST_F(ConfigStoreTest, ReadConfigNamesTheFileAfterTheProgram)
{
    drive.MakeDir("Tools.D");
    drive.Write("Tools.D/envtune.cfg", "k=tools\r\n");
    drive.Write("TOOLS.CFG", "k=cut at the first dot\r\n");
    drive.Write("envtune.cfg", "k=root\r\n");
    struct Case {
        std::string argv0;
        const char* loaded;
        const char* value;
    };
    // The results fit a cut at the last dot of the whole path. Without an extension, the last dot
    // of C:\TOOLS.D\ENVTUNE sits in the directory name, so the rest is lost and C:\TOOLS.CFG is
    // read.
    const Case cases[] = {
        {"C:\\ENVTUNE.EXE", "C:\\ENVTUNE.CFG", "root"},
        {"C:\\ENVTUNE", "C:\\ENVTUNE.CFG", "root"},
        {"C:\\TOOLS.D\\ENVTUNE", "C:\\TOOLS.CFG", "cut at the first dot"},
        {"C:\\TOOLS.D\\ENVTUNE.EXE", "C:\\TOOLS.D\\ENVTUNE.CFG", "tools"},
        {"C:\\MISSING\\ENVTUNE.EXE", "", "none"},
        {"C:\\" + std::string(56, 'A') + ".EXE", "", "none"},    // 63 characters: no room for .CFG
        {"C:\\" + std::string(61, 'A') + ".EXE", "", "none"},
    };
    for (const Case& c : cases) {
        // Without this, a case that loads nothing would still find the entries of the case before
        // it.
        FreeConfig();
        ReadConfig(c.argv0.c_str());
        EXPECT_STREQ(loadedName, c.loaded) << c.argv0;
        // The files have no header, and keys above the first header are found under the loaded
        // file's name as their section.
        EXPECT_STREQ(GetConfigString(loadedName, "k", "none"), c.value) << c.argv0;
    }
}

TEST_F(ConfigStoreTest, WriteFailuresReturnZeroAndLeaveTheOldFile)
{
    Load("k=v\r\n");
    EXPECT_EQ(WriteConfig("C:\\NODIR\\OUT.CFG"), 0);
    drive.Write("RO.CFG", "read-only\r\n");
    std::filesystem::permissions(drive.Host("RO.CFG"), std::filesystem::perms::owner_read);
    EXPECT_EQ(WriteConfig("C:\\RO.CFG"), 0);
    EXPECT_EQ(drive.Read("RO.CFG"), "read-only\r\n");
    // This name is a directory on the test drive, so it cannot be written as a file.
    EXPECT_EQ(WriteConfig("C:\\_DAT"), 0);
    FreeConfig();
    EXPECT_EQ(Saved(), "");   // an empty store writes an empty file
}

int WriteBigConfig(void*)
{
    // Adding does not replace, so one key gives 100 lines: 10 of 7 bytes and 90 of 8, 790 bytes in
    // all, well above the 200 passed to RunInChild.
    for (int i = 0; i < 100; ++i)
        AddConfigInt("Settings", "Key", static_cast<int16_t>(i));
    return WriteConfig("envtune.cfg");
}

TEST_F(ConfigStoreTest, AFullDiskLeavesThePreviousFileByteForByte)
{
    std::string previous = "[Settings]\r\nPageLength=60\r\n; mine\r\n";
    drive.Write("envtune.cfg", previous);
    EXPECT_EQ(RunInChild(WriteBigConfig, nullptr, 200), 0);
    EXPECT_EQ(drive.Read("envtune.cfg"), previous);
    // Comparing the whole tree also shows that the failed write leaves no extra file behind.
    EXPECT_EQ(DescribeTree(drive.Root()), "_DAT/\nenvtune.cfg=" + previous + "\n");
}

TEST_F(ConfigStoreTest, FreeingEmptiesTheStore)
{
    Load(kUserFile);
    SetConfigString("New", "A", "1");
    // The new header lands between [Other] and its PageLength line, so freeing meets a key entry
    // whose section is not that of the header above it.
    InsertConfigEntry("Mid", "", "Mid", firstEntry->next->next);   // a header inside a run
    FreeConfig();
    EXPECT_EQ(firstEntry, nullptr);
    EXPECT_EQ(lastEntry, nullptr);
    EXPECT_STREQ(currentSection, "");
    EXPECT_STREQ(loadedName, "");
}

}  // namespace
