// The streams: text mode keeps DOS text files, binary mode passes bytes untouched, and a full
// disk shows at the write or at the close.
#include <filesystem>

#include "machine/dos_fixture.h"
#include "machine/notes/host_notes.h"

namespace {

using DosFileTest = DosTest;

TEST_F(DosFileTest, TextModeWritesCrLfBinaryModeWritesBytes)
{
    struct Case {
        const char* text;
        const char* mode;
        std::string bytes;
        std::string want;
    };
    // Text mode puts a CR before every LF without looking at what precedes it, so a CR LF written
    // by the program becomes CR CR LF. The binary literal is split after 1Ah because the c that
    // follows would be read as a hex digit.
    const Case cases[] = {
        {"text LF", "w", "a\nb\n", "a\r\nb\r\n"},
        {"text explicit t", "wt", "\n\n", "\r\n\r\n"},
        {"text CR LF doubles the CR's line end", "w", "a\r\n", "a\r\r\n"},
        {"binary", "wb", "a\nb\r\n\x1A" "c", "a\nb\r\n\x1A" "c"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(WriteDos("c:\\out.txt", c.bytes, c.mode), 0) << c.text;
        // Read on the host side, so the bytes are the stored ones and not a translation back.
        EXPECT_EQ(drive.Read("out.txt"), c.want) << c.text;
    }
}

TEST_F(DosFileTest, TextModeReadsCrLfAsLfAndStopsAtCtrlZ)
{
    struct Case {
        const char* text;
        std::string bytes;
        std::string want;
    };
    // Only a CR directly before an LF is dropped: CR CR LF reads as CR LF, and a CR before Ctrl-Z
    // or at the end stays. Lengths are given explicitly for the NUL cases because a string built
    // from a plain literal would stop at the NUL.
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n"},
        {"lone CR kept", "a\rb\r", "a\rb\r"},
        {"CR CR LF", "\r\r\n", "\r\n"},
        {"Ctrl-Z ends the input", std::string("ab\x1A" "cd\r\n", 7), "ab"},
        {"Ctrl-Z after a CR", std::string("a\r\x1A" "b", 4), "a\r"},
        {"NUL bytes pass", std::string("a\0b\r\n", 5), std::string("a\0b\n", 4)},
        {"no final newline", "last", "last"},
    };
    for (const Case& c : cases) {
        drive.Write("in.txt", c.bytes);
        EXPECT_EQ(ReadDos("c:\\in.txt", "r"), c.want) << c.text;
        // The same file in binary mode returns every byte, including Ctrl-Z and what follows it.
        EXPECT_EQ(ReadDos("c:\\in.txt", "rb"), c.bytes) << c.text;
    }
}

TEST_F(DosFileTest, FgetsReadsLinesInPiecesOfTheBufferSize)
{
    drive.Write("in.txt", "abcdef\r\nx\r\n\x1A" "after\r\n");
    DosFile* f = DosFopen("c:\\in.txt", "r");
    ASSERT_NE(f, nullptr);
    // Five bytes hold four characters and the closing NUL, so "abcdef" and its line end come back
    // as "abcd" and "ef\n". The CR is dropped before the count.
    char buf[5];
    const char* want[] = {"abcd", "ef\n", "x\n"};
    for (const char* w : want) {
        ASSERT_NE(DosFgets(buf, sizeof buf, f), nullptr) << w;
        EXPECT_STREQ(buf, w);
    }
    EXPECT_EQ(DosFgets(buf, sizeof buf, f), nullptr);
    // The end of input stays the end: asking again must not go on to the text after Ctrl-Z.
    EXPECT_EQ(DosFgets(buf, sizeof buf, f), nullptr);
    EXPECT_EQ(DosFclose(f), 0);
}

TEST_F(DosFileTest, ModesAndWhatCannotBeOpened)
{
    drive.Write("a.txt", "old\r\n");
    // The new line goes after the old text and gets its CR LF, as with a plain write.
    DosFile* f = DosFopen("c:\\a.txt", "a");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(DosFputs("new\n", f), 0);
    EXPECT_EQ(DosFclose(f), 0);
    EXPECT_EQ(drive.Read("a.txt"), "old\r\nnew\r\n");
    struct Case {
        const char* path;
        const char* mode;
        int16_t error;
    };
    // A bad mode is refused although the file exists, and a folder cannot be opened as a file even
    // for reading. A missing file and a missing folder on the way to it give different errors.
    const Case cases[] = {
        {"c:\\a.txt", "x", DOSERR_INVALID_ACCESS},
        {"c:\\a.txt", "rq", DOSERR_INVALID_ACCESS},
        {"c:\\_dat", "r", DOSERR_ACCESS_DENIED},
        {"c:\\_dat", "w", DOSERR_ACCESS_DENIED},
        {"c:\\nosuch.txt", "r", DOSERR_FILE_NOT_FOUND},
        {"c:\\nodir\\x.txt", "w", DOSERR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosFopen(c.path, c.mode), nullptr) << c.path << " " << c.mode;
        // Asked directly after the failed open, before another DOS call can change the last error.
        EXPECT_EQ(DosGetLastError(), c.error) << c.path << " " << c.mode;
    }
    EXPECT_EQ(DosFclose(nullptr), EOF);
}

// A full disk: a file may not grow past 100 bytes.
int WriteOnFullDisk(void* context)
{
    // Runs in the child process and reports through its return value: 1 for a full write plus 2
    // for a good close. The 10 for a failed open lies outside the possible sums 0 to 3.
    auto* size = static_cast<size_t*>(context);
    DosFile* f = DosFopen("c:\\full.txt", "wb");
    if (!f)
        return 10;
    std::string bytes(*size, 'x');
    bool wrote = DosFwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close is tried even after a short write, so that both results are reported.
    bool closed = DosFclose(f) == 0;
    return (wrote ? 1 : 0) + (closed ? 2 : 0);
}

TEST_F(DosFileTest, AFullDiskShowsAtTheWriteOrAtTheClose)
{
    struct Case {
        const char* text;
        size_t size;
        int want;   // 1 the write succeeded, 2 the close succeeded
    };
    // At 168 bytes the write reports success, because the 68 bytes too many are still in the
    // buffer, and only the close fails: 1. At 100000 the buffer cannot hold the data, so the write
    // fails too: 0.
    const Case cases[] = {
        {"fits", 100, 3},
        {"caught at the close: the stream's buffer took it", 168, 1},
        {"caught at the write", 100000, 0},
    };
    for (const Case& c : cases) {
        size_t size = c.size;
        EXPECT_EQ(RunInChild(WriteOnFullDisk, &size, 100), c.want) << c.text;
    }
}

// The same steps and return values as WriteOnFullDisk, but through DosFopenReplace on a file that
// already has contents.
int ReplaceOnFullDisk(void* context)
{
    auto* size = static_cast<size_t*>(context);
    DosFile* f = DosFopenReplace("c:\\_dat\\keep.txt", "w");
    if (!f)
        return 10;
    std::string bytes(*size, 'y');
    bool wrote = DosFwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    bool closed = DosFclose(f) == 0;
    return (wrote ? 1 : 0) + (closed ? 2 : 0);
}

TEST_F(DosFileTest, AReplacementTakesTheOldFilesPlaceOnlyWhenComplete)
{
    struct Case {
        const char* text;
        size_t size;
        int want;
        std::string after;
    };
    // The write succeeds even for 100000 bytes, where a plain stream gives 0. A caller of
    // DosFopenReplace therefore learns of a full disk from DosFclose and must check its result.
    const Case cases[] = {
        {"complete", 50, 3, std::string(50, 'y')},
        // The whole text is held until the close, so the disk refuses it only there.
        {"full at the close", 168, 1, "previous"},
        {"larger than the disk takes", 100000, 1, "previous"},
    };
    for (const Case& c : cases) {
        // Written again for each case, since the complete one leaves 50 times y in the file.
        drive.Write("_DAT/keep.txt", "previous");
        size_t size = c.size;
        EXPECT_EQ(RunInChild(ReplaceOnFullDisk, &size, 100), c.want) << c.text;
        EXPECT_EQ(drive.Read("_DAT/keep.txt"), c.after) << c.text;
        // Nothing else is left in the folder: no temporary file stays behind.
        EXPECT_EQ(DescribeTree(drive.Host("_DAT")), "keep.txt=" + c.after + "\n") << c.text;
    }
}

TEST_F(DosFileTest, AReplacementKeepsTheModeFollowsLinksAndSparesReadOnlyFiles)
{
    namespace fs = std::filesystem;
    drive.Write("_DAT/keep.txt", "previous");
    // Read and write for the owner and read for the group: a mode set on purpose, so that a
    // replacement made with default permissions is likely to show.
    fs::permissions(drive.Host("_DAT/keep.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    DosFile* f = DosFopenReplace("c:\\_dat\\keep.txt", "w");
    ASSERT_NE(f, nullptr);
    DosFputs("new\n", f);
    ASSERT_EQ(DosFclose(f), 0);
    EXPECT_EQ(drive.Read("_DAT/keep.txt"), "new\r\n");
    EXPECT_EQ(fs::status(drive.Host("_DAT/keep.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link inside the drives is followed; one that leads out of every drive is not written
    // through, and the save says why.
    fs::create_symlink(drive.Host("_DAT/keep.txt"), drive.Host("LINK.TXT"));
    f = DosFopenReplace("c:\\link.txt", "wb");
    ASSERT_NE(f, nullptr);
    DosFputs("through\n", f);
    ASSERT_EQ(DosFclose(f), 0);
    // The link itself must survive. Replacing the name LINK.TXT would leave a plain file there and
    // the old text in keep.txt.
    EXPECT_TRUE(fs::is_symlink(drive.Host("LINK.TXT")));
    EXPECT_EQ(drive.Read("_DAT/keep.txt"), "through\n");

    WriteHostFile(drive.Outside() + "/SECRET.TXT", "secret");
    fs::create_symlink(drive.Outside() + "/SECRET.TXT", drive.Host("OUT.TXT"));
    // Taking the notes also empties the list, so the comparison below sees only what the refused
    // open adds.
    TakeHostNotes();
    // The refusal comes at the open, before the program has written anything, and the file outside
    // keeps its text.
    EXPECT_EQ(DosFopenReplace("c:\\out.txt", "wb"), nullptr);
    EXPECT_EQ(DosGetLastError(), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(ReadHostFile(drive.Outside() + "/SECRET.TXT"), "secret");
    EXPECT_EQ(TakeHostNotes(), std::vector<std::string>{"could not write " + drive.Host("OUT.TXT") +
                                                        ": it is a symbolic link to " + fs::canonical(drive.Outside()).string() +
                                                        "/SECRET.TXT, outside every drive (map that folder as a drive to save there)"});
    // Within a drive mapped at the host's root, as every file is, the link is followed.
    dos().MapDrive('D', "/");
    // The same link as before, but its target now lies on D:, so the open succeeds and the write
    // reaches the file.
    f = DosFopenReplace("c:\\out.txt", "wb");
    ASSERT_NE(f, nullptr) << testing::PrintToString(TakeHostNotes());
    DosFputs("through\n", f);
    EXPECT_EQ(DosFclose(f), 0);
    EXPECT_EQ(ReadHostFile(drive.Outside() + "/SECRET.TXT"), "through\n");
    TakeHostNotes();
    // The write through LINK.TXT changed this file; its text is put back for the checks that
    // follow.
    drive.Write("_DAT/keep.txt", "new\r\n");

    // Renaming a new file over this one needs write permission only on the folder, so the host
    // would not stop a replacement. The file's own mode has to be checked, and append mode gets no
    // exception.
    fs::permissions(drive.Host("_DAT/keep.txt"), fs::perms::owner_read);
    EXPECT_EQ(DosFopenReplace("c:\\_dat\\keep.txt", "w"), nullptr);
    EXPECT_EQ(DosGetLastError(), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(DosFopenReplace("c:\\_dat\\keep.txt", "a"), nullptr);
    EXPECT_EQ(drive.Read("_DAT/keep.txt"), "new\r\n");
}

// Between the open and the close the new text must not appear in a listing, and a reader still
// gets the old contents. The replacement happens at the close.
TEST_F(DosFileTest, AReplacementInProgressIsNotSeenByDos)
{
    drive.Write("_DAT/keep.txt", "previous");
    DosFile* f = DosFopenReplace("c:\\_dat\\keep.txt", "w");
    ASSERT_NE(f, nullptr);
    DosFindData find;
    ASSERT_EQ(DosFindFirst("c:\\_dat\\*.*", 0, &find), 0);
    EXPECT_STREQ(find.name, "KEEP.TXT");
    EXPECT_EQ(DosFindNext(&find), DOSERR_NO_MORE_FILES);
    EXPECT_EQ(ReadDos("c:\\_dat\\keep.txt"), "previous");
    EXPECT_EQ(DosFclose(f), 0);
    // Nothing was written, so the finished replacement is an empty file: closing without a write
    // still replaces the old text.
    EXPECT_EQ(drive.Read("_DAT/keep.txt"), "");
}

}  // namespace
