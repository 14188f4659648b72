// A configuration file past the store's bound is not read, its user is told, and the run does
// not write over it; one within the bound loads, in memory of a small multiple of its size.
#include <malloc.h>

#include <filesystem>

#include "config/config_fixture.h"
#include "machine/dos_calls.h"
#include "machine/notes/host_notes.h"

namespace {

using ConfigBoundTest = ConfigTest;

// A [Settings] section with a remembered value, padded to the size with blank lines.
std::string FileOfSize(size_t size)
{
    std::string bytes = "[Settings]\r\nPageLength=50\r\n";
    while (bytes.size() + 2 <= size)
        bytes += "\r\n";
    if (bytes.size() < size)
        bytes += " ";
    return bytes;
}

TEST_F(ConfigBoundTest, AFileLargerThanTheBoundIsNeitherReadNorWrittenOver)
{
    struct Case {
        const char* text;
        size_t size;
        bool loaded;
    };
    const Case cases[] = {
        {"a small file", 100, true},
        {"exactly the bound", CONFIG_MAX_BYTES, true},
        {"one byte more", CONFIG_MAX_BYTES + 1, false},
        {"ten times the bound", 10 * CONFIG_MAX_BYTES, false},
    };
    for (const Case& c : cases) {
        FreeConfig();
        TakeHostNotes();
        std::string bytes = FileOfSize(c.size);
        ASSERT_EQ(bytes.size(), c.size) << c.text;
        drive.Write("ENVTUNE.CFG", bytes);
        ReadConfig("C:\\ENVTUNE.EXE");
        EXPECT_STREQ(GetConfigString("Settings", "PageLength", "60"), c.loaded ? "50" : "60") << c.text;
        std::vector<std::string> notes = TakeHostNotes();
        if (c.loaded) {
            EXPECT_TRUE(notes.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(firstEntry, nullptr) << c.text << ": as a file that cannot be opened";
        ASSERT_EQ(notes.size(), 1u) << c.text;
        EXPECT_EQ(notes[0], drive.Host("ENVTUNE.CFG") + " is larger than 1 MiB: not read, and left as it was") << c.text;
        // Saving the defaults goes nowhere near it, under either spelling, and says nothing more.
        SetConfigInt("Settings", "PageLength", 60);
        EXPECT_EQ(WriteConfig("C:\\envtune.cfg"), 0) << c.text;
        EXPECT_EQ(WriteConfig("C:\\ENVTUNE.CFG"), 0) << c.text;
        EXPECT_EQ(DosFopen("C:\\ENVTUNE.CFG", "r+"), nullptr) << c.text;
        EXPECT_TRUE(drive.Read("ENVTUNE.CFG") == bytes) << c.text;
        EXPECT_TRUE(TakeHostNotes().empty()) << c.text;
        // Another file is saved as ever.
        EXPECT_EQ(WriteConfig("C:\\_DAT\\OTHER.CFG"), 1) << c.text;
        EXPECT_EQ(drive.Read("_DAT/OTHER.CFG"), "[Settings]\r\nPageLength=60\r\n") << c.text;
    }
}

// The bound holds while the file is read, not only at its open: a file that says it is empty
// and never ends (the kernel's page map through a link) is read to the bound and not further.
TEST_F(ConfigBoundTest, AFileWithoutAnEndIsReadToTheBoundAndNoFurther)
{
    std::filesystem::create_symlink("/proc/self/pagemap", drive.Host("ENVTUNE.CFG"));
    std::error_code ec;
    if (std::filesystem::file_size("/proc/self/pagemap", ec) != 0 || ec)
        GTEST_SKIP() << "no page map of size 0 here";
    TakeHostNotes();
    ReadConfig("C:\\ENVTUNE.EXE");
    EXPECT_EQ(firstEntry, nullptr) << "as a file that cannot be opened";
    EXPECT_STREQ(GetConfigString("Settings", "PageLength", "60"), "60");
    std::vector<std::string> notes = TakeHostNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], drive.Host("ENVTUNE.CFG") + " is larger than 1 MiB: not read, and left as it was");
    SetConfigInt("Settings", "PageLength", 60);
    EXPECT_EQ(WriteConfig("C:\\ENVTUNE.CFG"), 0) << "what was not read is not written over";
    EXPECT_TRUE(std::filesystem::is_symlink(drive.Host("ENVTUNE.CFG")));
}

// What the heap holds for the store, measured around a load.
size_t HeapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks;
}

// Each line costs its record and its two strings: at most 128 bytes of heap besides the text,
// which is held at most twice (key and value). Files of nothing but line breaks are the worst
// case; a configuration's key lines take about four times their size.
TEST_F(ConfigBoundTest, AFileWithinTheBoundTakesItsLinesRecordsAndTextInMemory)
{
    struct Case {
        const char* text;
        std::string line;
    };
    const Case cases[] = {
        {"key lines", "Setting=a value of some length\r\n"},
        {"long lines, kept whole", std::string(1000, 'x') + "\r\n"},
        {"one line as long as the bound", std::string(CONFIG_MAX_BYTES - 2, 'y') + "\r\n"},
        {"short key lines", "k=v\r\n"},
        {"blank lines", "\r\n"},
        {"blank lines, LF alone", "\n"},
    };
    for (const Case& c : cases) {
        FreeConfig();
        std::string bytes;
        while (bytes.size() + c.line.size() <= CONFIG_MAX_BYTES)
            bytes += c.line;
        drive.Write("ENVTUNE.CFG", bytes);
        size_t before = HeapInUse();
        LoadConfigFile("C:\\ENVTUNE.CFG");
        size_t used = HeapInUse() - before;
        if (used == 0)
            GTEST_SKIP() << "the heap in use cannot be measured here (a sanitizer's allocator)";
        size_t entries = 0;
        for (ConfigEntry* e = firstEntry; e; e = e->next)
            ++entries;
        std::printf("[ MEMORY   ] %s: %zu bytes for a file of %zu (%.1f times), %zu lines\n", c.text, used,
                    bytes.size(), double(used) / double(bytes.size()), entries);
        EXPECT_LE(used, 2 * bytes.size() + 128 * entries) << c.text;
    }
}

}  // namespace
