// Host names outside ASCII: DOS sees them in the palmtop's code page (437) where every character
// has a form there and the name then fits 8.3, opens them by that name, and sees no others.
#include <filesystem>

#include "machine/dos_fixture.h"

namespace {

class DosCodePageTest : public DosTest {
protected:
    std::string Find(const char* mask)
    {
        DosFindData find;
        std::string out;
        for (int16_t r = DosFindFirst(mask, 0, &find); r == 0; r = DosFindNext(&find))
            out += std::string(out.empty() ? "" : " ") + find.name;
        return out;
    }
};

// Each host name with the DOS name it shows as; an empty one is not seen.
struct Name {
    const char* text;
    const char* host;   // UTF-8, or bytes that are not
    const char* dos;    // code page 437
};
const Name kNames[] = {
    {"a capital", "\xC3\x9C" "ber.ndb", "\x9A" "BER.NDB"},
    {"a small letter whose capital the page has", "\xC3\xBC" "ber2.ndb", "\x9A" "BER2.NDB"},
    {"a small letter without a capital in the page", "na\xC3\xAF" "ve.ndb", "NA\x8B" "VE.NDB"},
    {"sharp s and a Greek capital", "Stra\xC3\x9F" "e.\xCE\xA9", "STRA\xE1" "E.\xEA"},
    {"decomposed, as macOS writes it, beside composed", "e\xCC\x81" "t\xC3\xA9.ndb", "\x90T\x90.NDB"},
    {"eight characters in the page, sixteen bytes on the host",
     "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84.ndb",
     "\x8E\x8E\x8E\x8E\x8E\x8E\x8E\x8E.NDB"},
    {"nine characters in the page", "\xC3\x9C" "bergr\xC3\xB6\xC3\x9F" "e.ndb", ""},
    {"Latin-1, not UTF-8", "caf\xE9.ndb", ""},
    {"characters the page lacks", "\xE6\x97\xA5\xE6\x9C\xAC.ndb", ""},
    {"a mark with no letter of the page to sit on", "a\xCC\x88\xCC\x88.ndb", ""},
    {"an overlong form of a plain letter", "\xC1\x81.ndb", ""},
    {"a character the page shows but DOS names do not take", "\xE2\x98\xBA.ndb", ""},
    {"an overlong form of a letter the page has", "\xE0\x83\x9C" "ber3.ndb", ""},
    {"a surrogate half", "\xED\xA0\x80" "x.ndb", ""},
    {"past the last character of Unicode", "\xF4\x90\x80\x80" "x.ndb", ""},
    {"a character cut short inside the name", "ab\xC3.ndb", ""},
    {"a character cut short at the end", "abc.nd\xC3", ""},
    // A letter of the upper half is never its plain ASCII letter: the two are two names.
    {"a plain letter", "e.ndb", "E.NDB"},
    {"the same letter accented", "\xC3\xA9.ndb", "\x90.NDB"},
};

TEST_F(DosCodePageTest, HostNamesShowInTheCodePageOrNotAtAll)
{
    std::vector<std::string> shown;
    for (const Name& n : kNames) {
        drive.Write(std::string("_DAT/") + n.host, n.text);
        if (*n.dos)
            shown.push_back(n.dos);
    }
    std::sort(shown.begin(), shown.end());
    std::string want;
    for (const std::string& s : shown)
        want += (want.empty() ? "" : " ") + s;
    EXPECT_EQ(Find("c:\\_dat\\*.*"), want);
    for (const Name& n : kNames) {
        if (!*n.dos)
            continue;
        // Opened by the name DOS shows, and by its small letters where the page has them.
        const std::string path = std::string("C:\\_DAT\\") + n.dos;
        EXPECT_EQ(ReadDos(path.c_str()), n.text) << n.text;
        std::string small = path;
        for (char& c : small) {
            if (c == '\x9A')
                c = '\x81';
            else if (c == '\x90')
                c = '\x82';
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        EXPECT_EQ(ReadDos(small.c_str()), n.text) << n.text << ", in small letters";
    }
    // What DOS does not see it cannot open under any spelling of the page.
    EXPECT_EQ(ReadDos("C:\\_DAT\\CAF\x82.NDB"), "<error 2>");
}

// Composed and decomposed spellings of one name are one DOS name, as spellings in two cases are:
// the byte-wise first wins, in a listing and when the name is opened alike.
TEST_F(DosCodePageTest, SpellingsOfOneNameAreOneEntry)
{
    drive.Write("_DAT/\xC3\x9C" "ber.ndb", "composed");
    drive.Write("_DAT/U\xCC\x88" "ber.ndb", "decomposed");
    drive.Write("_DAT/\xC3\xBC" "ber.ndb", "small");
    DosFindData find;
    ASSERT_EQ(DosFindFirst("c:\\_dat\\*.ndb", 0, &find), 0);
    EXPECT_STREQ(find.name, "\x9A" "BER.NDB");
    EXPECT_EQ(find.size, 10u);
    EXPECT_EQ(DosFindNext(&find), DOSERR_NO_MORE_FILES);
    EXPECT_EQ(ReadDos("C:\\_DAT\\\x9A" "BER.NDB"), "decomposed");
}

// A new file takes the spelling the program used, in the host's UTF-8: DOS then sees it again.
TEST_F(DosCodePageTest, ANewFileNamedInThePageGetsItsUtf8Name)
{
    drive.MakeDir("_DAT");
    ASSERT_EQ(WriteDos("C:\\_DAT\\\x9A" "NEU.NDB", "new"), 0);
    EXPECT_TRUE(std::filesystem::exists(drive.Host("_DAT/\xC3\x9C" "NEU.NDB")));
    EXPECT_EQ(Find("c:\\_dat\\*.*"), "\x9A" "NEU.NDB");
    EXPECT_EQ(ReadDos("C:\\_DAT\\\x81neu.ndb"), "new");
}

// Folders too: a path through a folder named outside ASCII resolves one component at a time.
TEST_F(DosCodePageTest, FoldersNamedInThePageAreWalkedThrough)
{
    drive.MakeDir("_DAT/M\xC3\xBC" "ll");
    drive.Write("_DAT/M\xC3\xBC" "ll/Notes.ndb", "inside");
    EXPECT_EQ(ReadDos("C:\\_DAT\\M\x9ALL\\NOTES.NDB"), "inside");
    ASSERT_EQ(DosChangeDir("C:\\_DAT\\m\x81ll"), 0);
    char cwd[64];
    ASSERT_EQ(DosGetCurrentDir(3, cwd), 0);
    EXPECT_STREQ(cwd, "_DAT\\M\x9ALL");
}

// Every character of the upper half of the page makes a name that DOS sees again as it made it
// (in capitals where the page has them), from the host name it was given.
TEST_F(DosCodePageTest, EveryUpperHalfCharacterComesBackFromItsHostName)
{
    const std::string small = "\x81\x82\x84\x86\x87\x91\x94\xA4", capital = "\x9A\x90\x8E\x8F\x80\x92\x99\xA5";
    for (int b = 0x80; b <= 0xFF; ++b) {
        drive.MakeDir("_DAT/T" + std::to_string(b));
        const std::string folder = "C:\\_DAT\\T" + std::to_string(b);
        const std::string name = std::string(1, static_cast<char>(b)) + "X.TXT";
        ASSERT_EQ(WriteDos((folder + "\\" + name).c_str(), "made"), 0) << b;
        std::string shown = name;
        if (size_t at = small.find(shown[0]); at != std::string::npos)
            shown[0] = capital[at];
        EXPECT_EQ(Find((folder + "\\*.*").c_str()), shown) << b;
        EXPECT_EQ(ReadDos((folder + "\\" + shown).c_str()), "made") << b;
    }
}

}  // namespace
