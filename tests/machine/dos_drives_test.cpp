// The drive map from the machine settings, argument 0 and the start directory.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "machine/dos_fixture.h"

namespace {

namespace fs = std::filesystem;
using DosDrivesTest = DosTest;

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
    const char* cases[] = {"", "C", "C=", "=/tmp", "CC=/tmp", "1=/tmp", "C=/tmp,", ",C=/tmp", "C=/a,c=/b", "C:/tmp"};
    for (const char* c : cases) {
        std::string error;
        EXPECT_FALSE(dos().Configure(c, &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
        EXPECT_FALSE(dos().DriveMapped(2)) << c;
    }
}

TEST_F(DosDrivesTest, AMalformedSettingStopsTheMachineWithStatusTwo)
{
    EXPECT_EXIT(
        {
            setenv("ENVTUNE_DRIVES", "C", 1);
            ConfigureDrivesOrExit(dos());
        },
        testing::ExitedWithCode(2), "^envtune: ENVTUNE_DRIVES: malformed entry \"C\" \\(want LETTER=/host/folder\\)\n$");
}

TEST_F(DosDrivesTest, TheDefaultDriveIsMadeWithAnEmptyDatFolderOnce)
{
    std::string data = drive.Outside() + "/data";
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    std::string error;
    EXPECT_TRUE(dos().Configure(nullptr, &error)) << error;
    EXPECT_EQ(dos().HostFolder(2), data + "/envtune/C");
    EXPECT_TRUE(fs::is_directory(data + "/envtune/C/_DAT"));
    EXPECT_TRUE(fs::is_empty(data + "/envtune/C/_DAT"));
    // A user who removed _DAT keeps it removed: it is made only with the drive.
    fs::remove(data + "/envtune/C/_DAT");
    EXPECT_TRUE(dos().Configure(nullptr, &error)) << error;
    EXPECT_FALSE(fs::exists(data + "/envtune/C/_DAT"));
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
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
    const Case cases[] = {
        {drive.Host("Tools/envtune"), "C:\\TOOLS\\ENVTUNE"},
        {drive.Host("Tools/../Tools/envtune"), "C:\\TOOLS\\ENVTUNE"},
        {drive.Host("Tools/envtune-debug"), "C:\\ENVTUNE.EXE"},
        {drive.Outside() + "/SECRET.TXT", "C:\\ENVTUNE.EXE"},
        {"/nonexistent/envtune", "C:\\ENVTUNE.EXE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos().Argument0(c.exe), c.want) << c.exe;
    EXPECT_EQ(dos().HostPathForProgram("C:\\TOOLS\\ENVTUNE"), drive.Host("Tools/envtune"));
    EXPECT_EQ(dos().HostPathForProgram("/usr/bin/true"), "/usr/bin/true");
}

TEST_F(DosDrivesTest, TheStartDirectoryIsTheHostWorkingDirectoryOnADrive)
{
    TempDrive a('A');
    a.MakeDir("Work/Deeper");
    struct Case {
        std::string cwd;
        uint8_t drive;
        const char* dir;
    };
    const Case cases[] = {
        {a.Host("Work/Deeper"), 0, "WORK\\DEEPER"},
        {drive.Host("_DAT"), 2, "_DAT"},
        {drive.Root(), 2, ""},
        {drive.Outside(), 2, ""},
    };
    for (const Case& c : cases) {
        dos().SetStartDirectory(c.cwd);
        char buf[64];
        EXPECT_EQ(DosGetCurrentDrive(), c.drive) << c.cwd;
        ASSERT_EQ(DosGetCurrentDir(0, buf), 0);
        EXPECT_STREQ(buf, c.dir) << c.cwd;
    }
}

}  // namespace
