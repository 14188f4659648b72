// DOS paths on a host folder: drive letters, separators, "." and "..", case, 8.3, limits.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "machine/dos_fixture.h"

namespace {

// Checks how DOS paths resolve onto a host folder, from reads and writes to attributes, current
// directories, rename and remove. Before each test the fixture fills the temporary C: folder with
// names that differ in case, break the 8.3 form or sit in nested folders. The tests then go in
// through DOS calls and look at the result from the host side through the drive object, so a
// mistake in one view cannot hide in the other. Current directory and current drive carry over
// between calls within a test, so the order of those calls matters.
class DosPathTest : public DosTest {
protected:
    void SetUp() override
    {
        drive.Write("_DAT/notes.ndb", "notes");
        drive.MakeDir("Sub/Deep");
        drive.Write("Sub/Deep/file.txt", "deep");
        drive.Write("ROOT.TXT", "root");
        // Three host files share one DOS name. The tests below expect the DOS side to choose this
        // one for reading and writing alike.
        drive.Write("DUP.TXT", "upper");
        drive.Write("Dup.txt", "mixed");
        drive.Write("dup.txt", "lower");
        // Twelve letters before the dot, over the 8 that DOS allows, so neither this name nor a ~1
        // alias may reach it.
        drive.Write("longfilename.txt", "long");
        drive.Write("a b.txt", "space");
        drive.Write(".hidden", "dot");
        drive.Write("a.b.c", "dots");
    }
};

TEST_F(DosPathTest, ResolvesReadsAsDosDoes)
{
    std::string tooLong = "C:\\SUB";
    // From 6 characters, 37 additions of two give 80. Each added "." stays in SUB, so without a
    // length limit the read would fail with 5, as for other folders; error 3 shows that the length
    // was refused.
    while (tooLong.size() <= 79)
        tooLong += "\\.";
    struct Case {
        std::string path;
        std::string want;
    };
    // Error 2 means the last name is missing or not valid 8.3, 3 that a folder on the way is
    // missing, 5 that the path names a folder, and 15 that there is no such drive. Surplus ".."
    // stops at the root, so c:\..\outside looks for a folder OUTSIDE inside the drive and gives 3.
    const Case cases[] = {
        {"c:\\_dat\\notes.ndb", "notes"},
        {"C:/_DAT/NOTES.NDB", "notes"},
        {"\\_dAt\\NoTeS.nDb", "notes"},
        {"_dat\\notes.ndb", "notes"},
        {"c:_dat\\notes.ndb", "notes"},
        {"c:\\..\\..\\_dat\\notes.ndb", "notes"},
        {"..\\..\\..\\root.txt", "root"},
        {"c:\\sub\\deep\\..\\..\\_dat\\.\\notes.ndb", "notes"},
        {"c:\\sub\\..\\..\\..\\sub\\deep\\file.txt", "deep"},
        {"c:\\\\_dat\\\\\\notes.ndb", "notes"},
        {"c:\\dup.txt", "upper"},
        {"c:\\root.txt.", "root"},
        {"c:\\longfilename.txt", "<error 2>"},
        {"c:\\longfi~1.txt", "<error 2>"},
        {"c:\\a b.txt", "<error 2>"},
        {"c:\\.hidden", "<error 2>"},
        {"c:\\a.b.c", "<error 2>"},
        {"c:\\_dat\\notes.ndb\\", "<error 3>"},
        {"c:\\_dat\\", "<error 5>"},
        {"c:\\", "<error 5>"},
        {"c:\\nosuch\\notes.ndb", "<error 3>"},
        {"c:\\root.txt\\x", "<error 3>"},
        {"c:\\_dat\\nosuch.ndb", "<error 2>"},
        {"c:\\..\\outside\\secret.txt", "<error 3>"},
        {"c:\\..\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd", "<error 3>"},
        {"d:\\_dat\\notes.ndb", "<error 15>"},
        {tooLong, "<error 3>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadDos(c.path.c_str()), c.want) << c.path;
}

TEST_F(DosPathTest, RelativePathsStartInTheDrivesCurrentDirectory)
{
    ASSERT_EQ(DosChangeDir("c:\\sub\\deep"), 0);
    EXPECT_EQ(ReadDos("file.txt"), "deep");
    EXPECT_EQ(ReadDos("..\\..\\_dat\\notes.ndb"), "notes");
    // A drive letter without a backslash is still relative, here to SUB\DEEP.
    EXPECT_EQ(ReadDos("c:file.txt"), "deep");
    EXPECT_EQ(ReadDos("\\root.txt"), "root");
}

TEST_F(DosPathTest, NewFilesTakeTheProgramsSpellingInTheFolderFound)
{
    // The folder is found as _DAT although spelled _dat, while the new file name keeps the case
    // given.
    EXPECT_EQ(WriteDos("c:\\_dat\\note.env", "n"), 0);
    EXPECT_EQ(WriteDos("C:\\SUB\\DEEP\\New.Txt", "m"), 0);
    EXPECT_EQ(drive.Read("_DAT/note.env"), "n");
    EXPECT_EQ(drive.Read("Sub/Deep/New.Txt"), "m");
    // An existing name is written where it is, whatever the spelling used.
    EXPECT_EQ(WriteDos("c:\\Dup.TXT", "again"), 0);
    EXPECT_EQ(drive.Read("DUP.TXT"), "again");
    EXPECT_EQ(drive.Read("Dup.txt"), "mixed");
    EXPECT_EQ(drive.Read("dup.txt"), "lower");
}

TEST_F(DosPathTest, NothingOutsideTheDriveFolderIsReadOrWritten)
{
    std::string before = DescribeTree(drive.Outside());
    const char* paths[] = {
        "c:\\..\\outside\\secret.txt", "..\\outside\\x.txt", "c:/../../outside/y.txt",
        "c:\\..\\..\\..\\..\\tmp\\z.txt", "\\..\\secret.txt", "..\\..\\..\\w.txt",
    };
    for (const char* p : paths) {
        EXPECT_NE(ReadDos(p), "outside\n") << p;
        // The result is ignored because some of these writes succeed: "\..\secret.txt" shrinks to
        // a file in the drive's own root.
        WriteDos(p, "escaped");
        // The target needs a folder OUTSIDE in the drive's root. With none there the rename fails,
        // and w.txt stays where the last check expects it.
        DosRename(p, "c:\\..\\outside\\moved.txt");
        DosRemove("c:\\..\\outside\\secret.txt");
    }
    EXPECT_EQ(DescribeTree(drive.Outside()), before);
    // The two that name files in the root land there, inside the drive.
    EXPECT_EQ(drive.Read("secret.txt"), "escaped");
    EXPECT_EQ(drive.Read("w.txt"), "escaped");
}

TEST_F(DosPathTest, SymbolicLinksInsideTheDriveAreFollowed)
{
    // Unlike "..", a link placed in the drive's folder on the host may lead out of it.
    std::filesystem::create_symlink(drive.Outside(), drive.Host("LINK"));
    EXPECT_EQ(ReadDos("c:\\link\\secret.txt"), "outside\n");
}

TEST_F(DosPathTest, AttributesOfFilesDirectoriesAndRoots)
{
    std::filesystem::permissions(drive.Host("ROOT.TXT"), std::filesystem::perms::owner_read);
    struct Case {
        const char* path;
        int16_t error;
        uint16_t attr;
    };
    const Case cases[] = {
        {"c:\\", 0, DOSATTR_DIRECTORY},
        {"c:", 0, DOSATTR_DIRECTORY},
        {"c:\\_dat", 0, DOSATTR_DIRECTORY},
        {"c:\\_dat\\", 0, DOSATTR_DIRECTORY},
        {"c:\\_dat\\..", 0, DOSATTR_DIRECTORY},
        {"c:\\_dat\\notes.ndb", 0, DOSATTR_ARCHIVE},
        {"c:\\root.txt", 0, DOSATTR_ARCHIVE | DOSATTR_READONLY},
        {"c:\\nosuch", DOSERR_FILE_NOT_FOUND, 0},
        {"c:\\nosuch\\x", DOSERR_PATH_NOT_FOUND, 0},
        {"", DOSERR_FILE_NOT_FOUND, 0},
        {"q:\\", DOSERR_INVALID_DRIVE, 0},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a call that reports success without storing attributes
        // fails the comparison.
        uint16_t attr = 0xFFFF;
        EXPECT_EQ(DosGetAttributes(c.path, &attr), c.error) << c.path;
        if (c.error == 0) {
            EXPECT_EQ(attr, c.attr) << c.path;
        }
    }
}

TEST_F(DosPathTest, CurrentDirectoryPerDriveInCapitalsWithinSixtyFourBytes)
{
    TempDrive a('A');
    char buf[64];
    ASSERT_EQ(DosChangeDir("c:\\sub\\deep\\"), 0);
    ASSERT_EQ(DosChangeDir("a:\\_dat"), 0);
    EXPECT_EQ(DosGetCurrentDrive(), 2);   // 3Bh changes a drive's directory, not the drive
    // Here 0 means the current drive, 1 is A: and 3 is C:, whereas DosGetCurrentDrive counts from
    // 0 and gives 2 for C:.
    ASSERT_EQ(DosGetCurrentDir(0, buf), 0);
    EXPECT_STREQ(buf, "SUB\\DEEP");
    ASSERT_EQ(DosGetCurrentDir(1, buf), 0);
    EXPECT_STREQ(buf, "_DAT");
    EXPECT_EQ(DosGetCurrentDir(4, buf), DOSERR_INVALID_DRIVE);
    EXPECT_EQ(DosChangeDir("c:\\root.txt"), DOSERR_PATH_NOT_FOUND);
    EXPECT_EQ(DosChangeDir(""), DOSERR_PATH_NOT_FOUND);

    // Seven 8-letter levels name 62 bytes; an eighth is deeper than DOS can name.
    std::string host = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/HHHHHHHH";
    drive.MakeDir(host);
    // Seven names of 8 plus 6 separators make 62 bytes, 63 with the terminator, which fits the
    // 64-byte buffer. An eighth level would need 71.
    ASSERT_EQ(DosChangeDir("\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG"), 0);
    EXPECT_EQ(DosChangeDir("HHHHHHHH"), DOSERR_PATH_NOT_FOUND);
    // The refused change must leave the earlier directory in force.
    ASSERT_EQ(DosGetCurrentDir(3, buf), 0);
    EXPECT_STREQ(buf, "AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG");
}

TEST_F(DosPathTest, SelectDriveIgnoresDrivesThatDoNotExist)
{
    TempDrive a('A');
    DosSelectDrive(0);
    EXPECT_EQ(DosGetCurrentDrive(), 0);
    DosSelectDrive(3);
    DosSelectDrive(200);
    EXPECT_EQ(DosGetCurrentDrive(), 0);
}

TEST_F(DosPathTest, RenameAndRemoveAsDosDoes)
{
    std::filesystem::permissions(drive.Host("ROOT.TXT"), std::filesystem::perms::owner_read);
    EXPECT_EQ(DosRename("c:\\_dat\\notes.ndb", "c:\\_dat\\old.ndb"), 0);
    EXPECT_EQ(drive.Read("_DAT/old.ndb"), "notes");
    // A plain POSIX rename would silently replace the target, so the refusal has to come from the
    // DOS layer.
    EXPECT_EQ(DosRename("c:\\_dat\\old.ndb", "c:\\root.txt"), -1);   // never over an existing name
    EXPECT_EQ(DosGetLastError(), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(DosRename("c:\\nosuch", "c:\\x"), -1);
    EXPECT_EQ(DosGetLastError(), DOSERR_FILE_NOT_FOUND);
    // POSIX lets a file be deleted by its folder's permissions, whatever the file's own mode, so
    // read-only has to be checked separately.
    EXPECT_EQ(DosRemove("c:\\root.txt"), -1);   // read-only
    EXPECT_EQ(DosRemove("c:\\_dat"), -1);
    EXPECT_EQ(DosRemove("c:\\_dat\\old.ndb"), 0);
    EXPECT_FALSE(drive.Exists("_DAT/old.ndb"));
    EXPECT_EQ(DosRemove("c:\\_dat\\old.ndb"), -1);
    EXPECT_EQ(DosGetLastError(), DOSERR_FILE_NOT_FOUND);
}

TEST_F(DosPathTest, ReadOnlyFilesAreNotOpenedForWriting)
{
    std::filesystem::permissions(drive.Host("ROOT.TXT"), std::filesystem::perms::owner_read);
    EXPECT_EQ(WriteDos("c:\\root.txt", "x"), -DOSERR_ACCESS_DENIED);
    // The refusal must come before "wb" truncates the file.
    EXPECT_EQ(drive.Read("ROOT.TXT"), "root");
    EXPECT_EQ(ReadDos("c:\\root.txt"), "root");
}

TEST_F(DosPathTest, ANameInCapitalsThatIsNoFileGivesWayToAnotherSpelling)
{
    // The capitals sort first, but only a file or a folder is DOS's to see.
    ASSERT_EQ(mkfifo(drive.Host("PIPE.TXT").c_str(), 0644), 0);
    drive.Write("pipe.txt", "file");
    // The link's target does not exist, so GONE.TXT is a name with no file behind it.
    std::filesystem::create_symlink(drive.Host("nowhere"), drive.Host("GONE.TXT"));
    drive.Write("Gone.txt", "kept");
    EXPECT_EQ(ReadDos("c:\\pipe.txt"), "file");
    EXPECT_EQ(ReadDos("c:\\gone.txt"), "kept");
    // Opening the FIFO for writing could wait forever for a reader, so the choice must be made
    // before the open.
    EXPECT_EQ(WriteDos("c:\\PIPE.TXT", "new"), 0);
    EXPECT_EQ(drive.Read("pipe.txt"), "new");
}

// 0 when the file in the folder that cannot be listed was not found, as DOS would not list it.
int LookIntoUnlistedFolder(void* context)
{
    // 99 marks a failed setup, apart from the 10 + error results; a file that was found gives 10.
    if (!BecomeNobody())
        return 99;
    uint16_t attr = 0;
    const int16_t error = DosGetAttributes(static_cast<const char*>(context), &attr);
    return error == DOSERR_FILE_NOT_FOUND ? 0 : 10 + error;
}

TEST_F(DosPathTest, AFolderThatCannotBeListedHidesItsNamesAsItsListingDoes)
{
    // The superuser can list any folder whatever its mode, so the check needs a child that gives
    // up those rights.
    if (geteuid() != 0 || !getpwnam("nobody"))
        GTEST_SKIP() << "needs the superuser and a user nobody";
    // Searchable but not readable: its names can be opened on the host, not listed.
    drive.MakeDir("Sub/SHUT");
    drive.Write("Sub/SHUT/FILE.TXT", "inside");
    ASSERT_EQ(chmod(drive.Host("Sub/SHUT").c_str(), 0711), 0);
    ASSERT_EQ(chmod(drive.Host("Sub/SHUT/FILE.TXT").c_str(), 0644), 0);
    // Every folder above must be open to nobody, or the file would be hidden for a reason other
    // than SHUT's missing read permission.
    for (const std::string& p : {std::filesystem::path(drive.Root()).parent_path().string(), drive.Root(), drive.Host("Sub")})
        ASSERT_EQ(chmod(p.c_str(), 0755), 0) << p;
    char path[] = "c:\\sub\\shut\\file.txt";
    EXPECT_EQ(RunInChild(LookIntoUnlistedFolder, path), 0);
}

}  // namespace
