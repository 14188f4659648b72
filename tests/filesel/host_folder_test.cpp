// Host folders that a palmtop's disk never held: more entries than a FAT directory, folders the
// host will not list, a start folder that goes away, and what one filling of the lists costs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "filesel/dosdir.h"
#include "filesel/filesel.h"
#include "machine/dos_calls.h"
#include "selector_fixture.h"
#include "keys/keys.h"

namespace {

const uint16_t K_ALT_D = AltKeyCode('d');
const uint16_t K_ALT_F = AltKeyCode('f');
constexpr uint16_t K_END = 0x4F00;

// Empty files named from a printf format and a number, made quickly.
void MakeFiles(const std::string& folder, const char* format, int first, int count)
{
    char name[32];
    for (int i = first; i < first + count; ++i) {
        std::snprintf(name, sizeof name, format, i);
        const int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << name;
        ::close(fd);
    }
}

// The names a DOS search gives, at most limit of them, so that a search that never ends fails.
std::vector<std::string> Search(const char* mask, uint16_t attr, size_t limit)
{
    std::vector<std::string> names;
    DosFindData find;
    for (int16_t e = DosFindFirst(mask, attr, &find); e == 0 && names.size() < limit; e = DosFindNext(&find))
        names.push_back(find.name);
    return names;
}

size_t Words(const std::string& text) { return text.empty() ? 0 : std::count(text.begin(), text.end(), ' ') + 1; }

class HostFolders : public SelectorTest {
protected:
    void TearDown() override
    {
        DosHostAccess() = DosHostSeam();
        SelectorTest::TearDown();
    }
    static void Remove(void* path) { std::filesystem::remove_all(*static_cast<std::string*>(path)); }
};

// A FAT directory holds at most 65,536 entries, and DOS counts a search's position in 16 bits;
// a host folder holds more. 45,540 text files and 20,000 note files: 65,540 entries, and
// with . and .. 65,542 for a search of all names.
TEST_F(HostFolders, AFolderPastSixteenBitsIsListedToItsEndAndEveryNoteFileShown)
{
    c->MakeDir("BIG");
    MakeFiles(c->Host("BIG"), "N%05d.NDB", 0, 20000);
    MakeFiles(c->Host("BIG"), "T%05d.TXT", 0, 45540);
    ASSERT_EQ(DosChangeDir("C:\\BIG"), 0);
    const std::vector<std::string> all = Search("*.*", DOSATTR_DIRECTORY, 70000);
    ASSERT_EQ(all.size(), 65542u) << "the search ends after the last entry";
    EXPECT_EQ(all.back(), "T45539.TXT");
    EXPECT_EQ(Search("T4553?.TXT", 0, 70000).size(), 10u);
    ASSERT_EQ(DosChangeDir("C:\\"), 0);

    SelectorView opened, atEnd;
    keys = KeyFeeder();
    keys.Look(&opened, &FileSelectDialog).Keys({K_ALT_F, K_END}).Look(&atEnd, &FileSelectDialog).Key(K_ESC);
    EXPECT_EQ(Run("c:\\big"), -2);
    EXPECT_EQ(Words(opened.files), 20000u);
    EXPECT_EQ(opened.files.substr(opened.files.size() - 10), "N19999.NDB");
    EXPECT_EQ(opened.dirs, ".. [-C-]");
    EXPECT_EQ(atEnd.name, "N19999.NDB") << "End selects the last file";
}

// As root every folder can be listed, so the seam makes the host refuse what the permission
// bits refuse to another user: mode 000 cannot be listed, 0444 can be read but gives no
// entry's details. DOS lists . and .. in every subdirectory, so the way out stays.
TEST_F(HostFolders, AFolderTheHostWillNotListStillLeadsBackUp)
{
    struct Case {
        const char* text;
        const char* folder;
        mode_t mode;
    };
    const Case cases[] = {
        {"mode 000", "LOCKED", 0},
        {"mode 0444", "NOSEARCH", 0444},
    };
    c->Write("_DAT/NOTES.NDB", "x");
    for (const Case& t : cases) {
        const std::string folder = std::string("_DAT/") + t.folder;
        c->MakeDir(folder);
        c->Write(folder + "/HIDDEN.NDB", "x");
        ASSERT_EQ(::chmod(c->Host(folder).c_str(), t.mode), 0);
        DosHostAccess().otherUser = true;
        SelectorView inside, back;
        keys = KeyFeeder();
        keys.Keys({K_ALT_D, K_DOWN, K_ENTER}).Look(&inside, &FileSelectDialog);
        keys.Keys({K_ALT_D, K_ENTER}).Look(&back, &FileSelectDialog).Key(K_ESC);
        EXPECT_EQ(Run(), -2) << t.text;
        DosHostAccess().otherUser = false;
        ::chmod(c->Host(folder).c_str(), 0755);
        std::filesystem::remove_all(c->Host(folder));

        EXPECT_EQ(inside.dirLine, std::string("Directory: C:\\_DAT\\") + t.folder) << t.text;
        EXPECT_EQ(inside.files, "") << t.text;
        EXPECT_EQ(inside.dirs, ".. [-C-]") << t.text;
        EXPECT_EQ(back.dirLine, "Directory: C:\\_DAT") << t.text << ": .. leads back";
        EXPECT_EQ(back.files, "NOTES.NDB") << t.text;
    }
}

// Browsing never changes where envtune.cfg is written: the drive always comes back, the
// directory when it still exists.
TEST_F(HostFolders, AStartFolderThatGoesWhileAnotherDriveIsShownStillGetsItsDriveBack)
{
    struct Case {
        const char* text;
        const char* removed;   // relative to C:, while A: is shown
        const char* after;     // the current directory afterwards
    };
    const Case cases[] = {
        {"the start folder goes", "WORK", "C:\\_DAT"},
        {"the folder the selector opened in goes", "_DAT", "C:\\WORK"},
        {"both go", "", "C:\\_DAT"},
    };
    TempDrive a('A', false);
    for (const Case& t : cases) {
        c->MakeDir("WORK");
        c->MakeDir("_DAT");
        ASSERT_EQ(DosChangeDir("C:\\WORK"), 0) << t.text;
        DosSelectDrive(2);
        std::string gone = *t.removed ? c->Host(t.removed) : c->Host("WORK");
        std::string alsoGone = c->Host("_DAT");
        keys = KeyFeeder();
        // The Directories list of C:\_DAT is ".. [-A-] [-C-]".
        keys.Keys({K_ALT_D, K_DOWN, K_ENTER}).Call(Remove, &gone);
        if (!*t.removed)
            keys.Call(Remove, &alsoGone);
        keys.Key(K_ESC);
        EXPECT_EQ(Run(), -2) << t.text;
        EXPECT_EQ(DosGetCurrentDrive(), 2) << t.text << ": C: is current again";
        EXPECT_EQ(CurrentDir(), t.after) << t.text;
    }
}

// One filling of the lists lists the host folder once and looks each entry up once, though it
// makes two searches; a later filling lists it again and sees what changed.
TEST_F(HostFolders, OneFillingListsTheFolderOnce)
{
    MakeFiles(c->Host("_DAT"), "N%03d.NDB", 0, 300);
    c->MakeDir("_DAT/SUB");
    DosHostAccess() = DosHostSeam();
    SelectorView first, second;
    static std::string made;
    made = c->Host("_DAT/NEW.NDB");
    keys = KeyFeeder();
    keys.Call([](void*) { WriteHostFile(made, "x"); }, nullptr);
    keys.Look(&first, &FileSelectDialog).Type("*.ndb").Key(K_ENTER).Look(&second, &FileSelectDialog).Key(K_ESC);
    EXPECT_EQ(Run(), -2);
    EXPECT_EQ(Words(first.files), 300u);
    EXPECT_EQ(first.dirs, ".. SUB [-C-]");
    EXPECT_EQ(Words(second.files), 301u) << "the new file is seen";
    EXPECT_EQ(DosHostAccess().listings, 2);
    EXPECT_EQ(DosHostAccess().lookups, 2 * 301 + 1);
}

// A search right after another of the same directory is served from its listing only while the
// folder is unchanged.
TEST_F(HostFolders, ASearchAfterAChangeSeesTheChange)
{
    c->Write("_DAT/A.NDB", "x");
    ASSERT_EQ(DosChangeDir("C:\\_DAT"), 0);
    struct Case {
        const char* text;
        void (*change)(TempDrive& c);
        const char* want;
    };
    const Case cases[] = {
        {"nothing changed", [](TempDrive&) {}, ". .. A.NDB"},
        {"a file made", [](TempDrive& c) { c.Write("_DAT/B.NDB", "x"); }, ". .. A.NDB B.NDB"},
        {"a file removed", [](TempDrive& c) { std::filesystem::remove(c.Host("_DAT/B.NDB")); }, ". .. A.NDB"},
        {"a folder made", [](TempDrive& c) { c.MakeDir("_DAT/SUB"); }, ". .. A.NDB SUB"},
    };
    for (const Case& t : cases) {
        Search("*.*", DOSATTR_DIRECTORY, 100);
        t.change(*c);
        std::string got;
        for (const std::string& n : Search("*.*", DOSATTR_DIRECTORY, 100))
            got += (got.empty() ? "" : " ") + n;
        EXPECT_EQ(got, t.want) << t.text;
    }
}

// A listing serves only the two searches of one filling. One whose first search had a mask
// DOS refuses is taken by the second, and the next filling's first search lists the folder
// again: with coarse timestamps a name made within the same tick would not show otherwise.
TEST_F(HostFolders, AListingServesOnlyTheTwoSearchesOfOneFilling)
{
    c->Write("_DAT/A.NDB", "x");
    ASSERT_EQ(DosChangeDir("C:\\_DAT"), 0);
    DosHostAccess() = DosHostSeam();
    EXPECT_TRUE(Search("*.nd[", 0, 100).empty()) << "a mask DOS refuses";
    Search("*.*", DOSATTR_DIRECTORY, 100);
    EXPECT_EQ(DosHostAccess().listings, 1);
    Search("*.NDB", 0, 100);
    EXPECT_EQ(DosHostAccess().listings, 2) << "the next filling's first search listed the folder";
    Search("*.*", DOSATTR_DIRECTORY, 100);
    EXPECT_EQ(DosHostAccess().listings, 2) << "and served its second";
}

// A folder with more names than a list holds: the Files list holds 32,750 of them, PgDn near
// the end selects the last, the directory line says that names are left out; the Directories
// list keeps room for the drives after 32,770 folders.
TEST_F(HostFolders, AFolderWithMoreNamesThanAListHoldsSaysSo)
{
    c->MakeDir("BIG");
    MakeFiles(c->Host("BIG"), "N%05d.NDB", 0, 32800);
    SelectorView opened, paged;
    keys = KeyFeeder();
    keys.Look(&opened, &FileSelectDialog).Keys({K_ALT_F, K_END, 0x4800, 0x4800, 0x5100});
    keys.Look(&paged, &FileSelectDialog).Key(K_ESC);
    EXPECT_EQ(Run("c:\\big"), -2);
    EXPECT_EQ(Words(opened.files), 32750u);
    EXPECT_EQ(opened.files.substr(opened.files.size() - 10), "N32749.NDB");
    EXPECT_EQ(opened.dirLine, "Directory: C:\\BIG (more names than shown)");
    EXPECT_EQ(paged.name, "N32749.NDB") << "PgDn close to the end selects the last file";

    std::filesystem::remove_all(c->Host("BIG"));
    c->MakeDir("BIG");
    for (int i = 0; i < 32770; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%05d", i);
        ASSERT_EQ(::mkdir((c->Host("BIG") + "/" + name).c_str(), 0755), 0) << name;
    }
    SelectorView dirs;
    keys = KeyFeeder();
    keys.Look(&dirs, &FileSelectDialog).Key(K_ESC);
    EXPECT_EQ(Run("c:\\big"), -2);
    EXPECT_EQ(dirs.dirs.substr(dirs.dirs.size() - 6), " [-C-]") << "the drives follow the folders";
    EXPECT_EQ(dirs.dirLine, "Directory: C:\\BIG (more names than shown)");
}

// The mark for names left out shows whole at every depth, in a line of 44 characters: a path
// too long to stand beside it gives way from its start. A folder that links to itself gives
// one folder of too many names at each depth.
TEST_F(HostFolders, TheMarkForLeftOutNamesShowsWholeAtEveryDepth)
{
    c->MakeDir("BIG");
    MakeFiles(c->Host("BIG"), "N%05d.NDB", 0, 32751);
    ASSERT_EQ(::symlink(".", (c->Host("BIG") + "/CCCCCCCC").c_str()), 0);
    struct Case {
        const char* dir;
        const char* line;
    };
    const Case cases[] = {
        {"c:\\big", "Directory: C:\\BIG (more names than shown)"},
        {"c:\\big\\cccccccc", "Directory: ...CCCCCC (more names than shown)"},
        {"c:\\big\\cccccccc\\cccccccc\\cccccccc\\cccccccc\\cccccccc\\cccccccc",
         "Directory: ...CCCCCC (more names than shown)"},
    };
    for (const Case& c : cases) {
        SelectorView opened, all;
        keys = KeyFeeder();
        // A mask that leaves no name out puts the whole path back on the line.
        keys.Look(&opened, &FileSelectDialog).Type("N0000?.NDB").Key(K_ENTER);
        keys.Look(&all, &FileSelectDialog).Key(K_ESC);
        EXPECT_EQ(Run(c.dir), -2) << c.dir;
        EXPECT_EQ(opened.dirLine, c.line) << c.dir;
        std::string plain = "Directory: " + std::string(c.dir);
        for (char& ch : plain)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(all.dirLine, plain.replace(0, 9, "Directory")) << c.dir;
    }
}

}  // namespace
