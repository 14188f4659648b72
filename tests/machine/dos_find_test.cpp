// Find first and find next: attribute masks, "." and "..", 8.3 names in capitals, wildcards.
#include <filesystem>

#include "machine/dos_fixture.h"

namespace {

// Each test gets a new C: drive filled by SetUp, then compares what a search returns with a text
// of names in the order they came. That way one string checks the matching, the capitals, the
// order and the directory mark together.
class DosFindTest : public DosTest {
protected:
    void SetUp() override
    {
        // The names long_name.ndb and .hidden.ndb, like the folder very_long_dir below, do not fit
        // 8.3, so no expected list holds them. The host must tell a.ndb from A.NDB, or only one
        // file is made.
        for (const char* name : {"notes.ndb", "B.NDB", "a.ndb", "Work.Ndb", "readme", "readme.txt", "x.nd",
                                 "long_name.ndb", ".hidden.ndb", "A.NDB"})
            drive.Write(std::string("_DAT/") + name, "12345");
        drive.MakeDir("_DAT/Sub");
        drive.MakeDir("_DAT/ZDIR.X");
        drive.MakeDir("_DAT/very_long_dir");
    }

    // Joins the names with single spaces and adds "/" to directories. With no match at all the
    // result is the DOS error in angle brackets, such as "<18>"; an error after the first match
    // does not show.
    std::string Find(const char* mask, uint16_t attr)
    {
        DosFindData find;
        std::string out;
        for (int16_t r = DosFindFirst(mask, attr, &find); r == 0; r = DosFindNext(&find))
            out += std::string(out.empty() ? "" : " ") + find.name + ((find.attrib & DOSATTR_DIRECTORY) ? "/" : "");
        return out.empty() ? "<" + std::to_string(DosGetLastError()) + ">" : out;
    }
};

TEST_F(DosFindTest, MatchesAsDosMatches)
{
    struct Case {
        const char* mask;
        uint16_t attr;
        const char* want;
    };
    const Case cases[] = {
        {"c:\\_dat\\*.ndb", 0, "A.NDB B.NDB NOTES.NDB WORK.NDB"},
        {"c:\\_dat\\*.NDB", DOSATTR_HIDDEN, "A.NDB B.NDB NOTES.NDB WORK.NDB"},
        {"c:\\_dat\\*.*", 0, "A.NDB B.NDB NOTES.NDB README README.TXT WORK.NDB X.ND"},
        {"c:\\_dat\\*.*", DOSATTR_DIRECTORY, "./ ../ A.NDB B.NDB NOTES.NDB README README.TXT SUB/ WORK.NDB X.ND ZDIR.X/"},
        {"c:\\_dat\\*", 0, "README"},
        {"c:\\_dat\\*.", DOSATTR_DIRECTORY, "./ ../ README SUB/"},
        {"c:\\_dat\\?.ndb", 0, "A.NDB B.NDB"},
        {"c:\\_dat\\????.*", 0, "A.NDB B.NDB WORK.NDB X.ND"},
        {"c:\\_dat\\*.nd?", 0, "A.NDB B.NDB NOTES.NDB WORK.NDB X.ND"},
        {"c:\\_dat\\n*.*", 0, "NOTES.NDB"},
        {"c:\\_dat\\no*es.ndb", 0, "NOTES.NDB"},   // the rest of the name after "*" is ignored
        {"c:\\_dat\\notes.ndb", 0, "NOTES.NDB"},
        {"c:\\_dat\\notesxyz1.ndb", 0, "<18>"},
        {"c:\\_dat\\*.txt", 0, "README.TXT"},
        {"c:\\_dat\\*.zzz", 0, "<18>"},
        {"c:\\*.*", DOSATTR_DIRECTORY, "_DAT/"},
        {"c:\\nosuch\\*.*", 0, "<3>"},
        {"c:\\_dat\\a.ndb\\*.*", 0, "<3>"},
        {"q:\\*.*", 0, "<15>"},
        {"c:\\_dat\\sub\\*.*", DOSATTR_VOLUME, "<18>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.mask, c.attr), c.want) << c.mask << " attr " << c.attr;
}

TEST_F(DosFindTest, RelativeMasksSearchTheCurrentDirectory)
{
    ASSERT_EQ(DosChangeDir("\\_DAT\\SUB"), 0);
    EXPECT_EQ(Find("*.*", DOSATTR_DIRECTORY), "./ ../");
    EXPECT_EQ(Find("..\\*.ndb", 0), "A.NDB B.NDB NOTES.NDB WORK.NDB");
    // Without a backslash after "c:" the path starts at that drive's current directory, here SUB,
    // so ".." leads to _DAT.
    EXPECT_EQ(Find("c:..\\?.ndb", 0), "A.NDB B.NDB");
}

TEST_F(DosFindTest, EntriesCarrySizeAttributesAndDate)
{
    std::filesystem::permissions(drive.Host("_DAT/B.NDB"), std::filesystem::perms::owner_read);
    DosFindData find;
    ASSERT_EQ(DosFindFirst("c:\\_dat\\b.ndb", 0, &find), 0);
    EXPECT_EQ(find.size, 5u);
    EXPECT_EQ(find.attrib, DOSATTR_ARCHIVE | DOSATTR_READONLY);
    // The bits from 9 up count years from 1980, so 40 stands for 2020.
    EXPECT_GE(find.date >> 9, 40);   // 2020 or later
    ASSERT_EQ(DosFindFirst("c:\\_dat\\sub", DOSATTR_DIRECTORY, &find), 0);
    EXPECT_EQ(find.attrib, DOSATTR_DIRECTORY);
    EXPECT_EQ(find.size, 0u);
}

TEST_F(DosFindTest, NamesDifferingOnlyInCaseAreOneEntry)
{
    // a.ndb and A.NDB are both there on the host; DOS lists the name once, with the byte-wise
    // first spelling's file.
    drive.Write("_DAT/A.NDB", "upper");
    // The two texts differ in length so that the size tells which file was listed: "A" (0x41)
    // sorts before "a" (0x61), so 5 bytes are expected, not 6.
    drive.Write("_DAT/a.ndb", "lower!");
    DosFindData find;
    ASSERT_EQ(DosFindFirst("c:\\_dat\\a.*", 0, &find), 0);
    EXPECT_EQ(find.size, 5u);
    EXPECT_EQ(DosFindNext(&find), DOSERR_NO_MORE_FILES);
}

// Two searches in turn, each taking the folder's listing from the other: each goes on where it
// was, in byte order of the DOS names, "." and ".." first in a subdirectory.
TEST_F(DosFindTest, SearchesInTurnEachGoOnWhereTheyWere)
{
    // The names separate byte order from other orders: "-" (0x2D), "." (0x2E) and "1" (0x31) give
    // A-B.TXT, A.TXT, A1.TXT. "_" (0x5F) comes after "A" but before "a", so sorting before
    // capitalising would put _B.TXT too early.
    for (const char* name : {"~Z.TXT", "_B.TXT", "1.TXT", "a1.txt", "a.txt", "A-B.TXT"})
        drive.Write(std::string("_DAT/Sub/") + name, "x");
    struct Case {
        const char* text;
        const char* other;   // the mask of the search that runs between each two names
        uint16_t otherAttr;
    };
    const Case cases[] = {
        {"another folder", "c:\\_dat\\*.ndb", 0},
        {"the same folder, another mask", "c:\\_dat\\sub\\a*.*", 0},
        {"the same folder and mask", "c:\\_dat\\sub\\*.*", DOSATTR_DIRECTORY},
    };
    auto add = [](std::string* names, const DosFindData& f) {
        *names += std::string(names->empty() ? "" : " ") + f.name + ((f.attrib & DOSATTR_DIRECTORY) ? "/" : "");
    };
    for (const Case& c : cases) {
        DosFindData mine, other;
        std::string got, others;
        int16_t r = DosFindFirst("c:\\_dat\\sub\\*.*", DOSATTR_DIRECTORY, &mine);
        int16_t o = DosFindFirst(c.other, c.otherAttr, &other);
        // The searches differ in length, so the loop runs until both have ended. A finished one is
        // not called again, which keeps its last result in r for the check below.
        while (r == 0 || o == 0) {
            if (r == 0) {
                add(&got, mine);
                r = DosFindNext(&mine);
            }
            if (o == 0) {
                add(&others, other);
                o = DosFindNext(&other);
            }
        }
        EXPECT_EQ(got, "./ ../ 1.TXT A-B.TXT A.TXT A1.TXT _B.TXT ~Z.TXT") << c.text;
        EXPECT_EQ(r, DOSERR_NO_MORE_FILES) << c.text;
        // The same search run alone gives the expected list, so add must format names just as Find
        // does.
        EXPECT_EQ(others, Find(c.other, c.otherAttr)) << c.text;
    }
}

}  // namespace
