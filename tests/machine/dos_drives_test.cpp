// The drive map from the machine settings, argument 0 and the start directory.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/dos_fixture.h"

namespace {

namespace fs = std::filesystem;
using DosDrivesTest = DosTest;

// Drive letters are taken in either case and numbered from 0: A: is 2 places before C:, so
// HostFolder(0) is the folder given for a. C: becomes the current drive although A: is mapped too.
TEST_F(DosDrivesTest, ParsesTheDriveList)
{
    std::string error;
    std::string setting = "C=" + drive.Root() + ",a=" + drive.Outside();
    ASSERT_TRUE(dos().Configure(setting.c_str(), &error)) << error;
    EXPECT_EQ(dos().HostFolder(2), drive.Root());
    EXPECT_EQ(dos().HostFolder(0), drive.Outside());
    EXPECT_FALSE(dos().DriveMapped(1));
    EXPECT_EQ(DosGetCurrentDrive(), 2);
    EXPECT_EQ(ReadDos("a:\\secret.txt"), "outside\n");
}

TEST_F(DosDrivesTest, RejectsMalformedLists)
{
    // The list covers missing parts, letters that are not exactly one letter, empty entries at
    // either end, and one drive given twice in different cases.
    const char* cases[] = {"", "C", "C=", "=/tmp", "CC=/tmp", "1=/tmp", "C=/tmp,", ",C=/tmp", "C=/a,c=/b", "C:/tmp"};
    for (const char* c : cases) {
        std::string error;
        EXPECT_FALSE(dos().Configure(c, &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
        // A rejected list leaves C: unmapped, even where its first entry was well formed, as in
        // "C=/tmp,".
        EXPECT_FALSE(dos().DriveMapped(2)) << c;
    }
}

TEST_F(DosDrivesTest, DriveFoldersAreCheckedInHostTermsBeforeTheMachineStarts)
{
    std::string file = drive.Outside() + "/plain";
    WriteHostFile(file, "x");
    std::string c = "C=" + drive.Root();
    struct Case {
        const char* text;
        std::string setting;
        // A problem with C: is an error and makes the check fail. A problem with another drive
        // only adds a line to notReady, since a card may be inserted later.
        std::string error;                  // empty: the map can be used
        std::vector<std::string> notReady;
    };
    const Case cases[] = {
        {"C: alone", c, "", {}},
        {"A: on a folder", c + ",A=" + drive.Outside(), "", {}},
        {"no C:", "A=" + drive.Outside(), "--drive maps no drive C: (the program keeps C:\\_DAT\\NOTE.ENV and its settings there)", {}},
        {"C: folder missing", "C=" + drive.Outside() + "/gone", "drive C: folder " + drive.Outside() + "/gone does not exist", {}},
        {"C: a plain file", "C=" + file, "drive C: folder " + file + " is not a folder", {}},
        {"a card not inserted", c + ",A=/nonexistent/card,D=" + file, "",
         {"drive A: folder /nonexistent/card does not exist; the drive is not ready",
          "drive D: folder " + file + " is not a folder; the drive is not ready"}},
    };
    for (const Case& k : cases) {
        // Both results are fresh for each case, so messages from an earlier one cannot be taken
        // for this one's.
        std::string error;
        std::vector<std::string> notReady;
        // Configure checks only the form of the list, so it succeeds even for folders that do not
        // exist; CheckDriveFolders then looks at the host. The name "--drive" is passed so that
        // messages can say which setting is meant.
        ASSERT_TRUE(dos().Configure(k.setting.c_str(), &error, "--drive")) << k.text << ": " << error;
        EXPECT_EQ(dos().CheckDriveFolders("--drive", &error, &notReady), k.error.empty()) << k.text;
        EXPECT_EQ(error, k.error) << k.text;
        EXPECT_EQ(notReady, k.notReady) << k.text;
    }
}

TEST_F(DosDrivesTest, TheDefaultDriveIsMadeWithAnEmptyDatFolderOnce)
{
    std::string data = drive.Outside() + "/data";
    // The host's environment as a value: the process's own is not read.
    const Settings host(std::map<std::string, std::string>{{"XDG_DATA_HOME", data}, {"HOME", drive.Outside() + "/no-home"}});
    std::string error;
    // A null setting asks for the default drive, placed under XDG_DATA_HOME although HOME is given
    // as well. The call creates both the drive folder and _DAT.
    EXPECT_TRUE(dos().Configure(nullptr, &error, "ENVTUNE_DRIVES", host)) << error;
    EXPECT_EQ(dos().HostFolder(2), data + "/envtune/C");
    EXPECT_TRUE(fs::is_directory(data + "/envtune/C/_DAT"));
    EXPECT_TRUE(fs::is_empty(data + "/envtune/C/_DAT"));
    // A user who removed _DAT keeps it removed: it is made only with the drive.
    fs::remove(data + "/envtune/C/_DAT");
    // The drive folder exists by now, so this second call must find it and leave its contents
    // alone.
    EXPECT_TRUE(dos().Configure(nullptr, &error, "ENVTUNE_DRIVES", host)) << error;
    EXPECT_FALSE(fs::exists(data + "/envtune/C/_DAT"));
}

TEST_F(DosDrivesTest, ArgumentZeroIsTheExecutablesDosPath)
{
    drive.MakeDir("Tools");
    drive.Write("Tools/envtune", "");
    drive.Write("Tools/envtune-debug", "");
    struct Case {
        std::string exe;
        const char* want;
    };
    // A program on a drive gets its path there in capitals, with ".." resolved. The name
    // envtune-debug has 13 characters and does not fit 8.3, so it gets the fixed name
    // C:\ENVTUNE.EXE, as do a program outside the drives and one that does not exist.
    const Case cases[] = {
        {drive.Host("Tools/envtune"), "C:\\TOOLS\\ENVTUNE"},
        {drive.Host("Tools/../Tools/envtune"), "C:\\TOOLS\\ENVTUNE"},
        {drive.Host("Tools/envtune-debug"), "C:\\ENVTUNE.EXE"},
        {drive.Outside() + "/SECRET.TXT", "C:\\ENVTUNE.EXE"},
        {"/nonexistent/envtune", "C:\\ENVTUNE.EXE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos().Argument0(c.exe), c.want) << c.exe;
    // The way back finds the host's own spelling, Tools/envtune, from the capitals. A path that is
    // not a DOS path comes back unchanged.
    EXPECT_EQ(dos().HostPathForProgram("C:\\TOOLS\\ENVTUNE"), drive.Host("Tools/envtune"));
    EXPECT_EQ(dos().HostPathForProgram("/usr/bin/true"), "/usr/bin/true");
}

TEST_F(DosDrivesTest, TheStartDirectoryIsTheHostWorkingDirectoryOnADrive)
{
    // A second drive beside the fixture's C:, so that the start directory has to select the drive
    // as well as the folder.
    TempDrive a('A');
    a.MakeDir("Work/Deeper");
    // The escape for BCh ends at the l, which is no hex digit, so this literal need not be split.
    drive.MakeDir("M\xC3\xBCll");   // Müll: 9Ah in the code page
    struct Case {
        std::string cwd;
        uint8_t drive;
        const char* dir;
    };
    // A host folder on no drive starts the program in the root of C:, the same result as starting
    // in the root folder of C: itself.
    const Case cases[] = {
        {a.Host("Work/Deeper"), 0, "WORK\\DEEPER"},
        {drive.Host("_DAT"), 2, "_DAT"},
        {drive.Root(), 2, ""},
        {drive.Outside(), 2, ""},
        {drive.Host("M\xC3\xBCll"), 2, "M\x9ALL"},
    };
    for (const Case& c : cases) {
        dos().SetStartDirectory(c.cwd);
        char buf[64];
        EXPECT_EQ(DosGetCurrentDrive(), c.drive) << c.cwd;
        // Drive 0 means the current one, which SetStartDirectory has just chosen. ASSERT stops the
        // test before an unfilled buffer is compared.
        ASSERT_EQ(DosGetCurrentDir(0, buf), 0);
        EXPECT_STREQ(buf, c.dir) << c.cwd;
    }
}

}  // namespace
