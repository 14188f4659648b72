/*
 * Checks the notes a run leaves for its user: how they queue, how they reach stderr, and how
 * recorded failures change the exit status. HostNote adds a note, and either a flush or
 * TakeHostNotes empties the queue. This state belongs to the process, so the fixture drains it
 * before each of its tests and the status table drains it before each row. The quoting table needs
 * no fixture, because ShownPath is checked on its argument alone. The path test then joins the two
 * halves: a path is quoted in the written line but handed back raw by HostNotedPaths.
 */
#include "machine/notes/host_notes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "os/folder.h"

namespace {

// Notes are process-wide and other tests in this program leave some behind.
class HostNotes : public testing::Test {
protected:
    // The returned notes are dropped. The call matters for what it clears, which includes the
    // failures that HostRunStatus reads.
    void SetUp() override { TakeHostNotes(); }
};

// Returns exactly what one flush writes to stderr. Silencing is process-wide too, so it is
// switched off again before returning and the next caller starts with info notes shown.
std::string Flushed(bool silenced)
{
    testing::internal::CaptureStderr();
    SilenceInfoNotes(silenced);
    FlushHostNotes();
    SilenceInfoNotes(false);
    return testing::internal::GetCapturedStderr();
}

TEST_F(HostNotes, WrittenInOrderWithPrefixOnceAndInfoSilenceable)
{
    struct Case { bool silenced; const char* want; };
    const Case cases[] = {
        {false, "envtune: wrote /a\nenvtune: left /b alone\nenvtune: wrote /c\n"},
        {true, "envtune: left /b alone\n"},
    };
    for (const Case& c : cases) {
        HostNote(NoteKind::Info, "wrote /a");
        HostNote(NoteKind::Warning, "left /b alone");
        HostNote(NoteKind::Info, "wrote /c");
        EXPECT_EQ(Flushed(c.silenced), c.want) << "silenced " << c.silenced;
        // After the silenced row this also shows that the two info notes were discarded, not held
        // back until silencing ended.
        EXPECT_EQ(Flushed(false), "") << "a flush forgets what it wrote";
    }
}

TEST_F(HostNotes, TakeHandsThemToTestsAndForgetsThem)
{
    HostNote(NoteKind::Warning, "one");
    HostNote(NoteKind::Info, "two");
    // The taken texts carry neither the prefix nor their kind, only the order in which they were
    // added.
    EXPECT_EQ(TakeHostNotes(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(TakeHostNotes().empty());
}

// A name is shown as it is unless something in it would mean something else to a shell or a
// terminal; then it is quoted as GNU tools quote file names, and nothing in it starts a line.
TEST(ShownPath, OddNamesAreQuotedAsGnuToolsQuoteThem)
{
    struct Case {
        const char* text;
        std::string path;
        std::string shown;
    };
    // Quotes are closed and reopened around what they cannot hold: a line break in the middle
    // gives 'a'$'\n''b', while one at the end opens no empty quotes after it. Bytes without a
    // letter escape come out in octal, so 0xE9 is \351. Double quotes serve only where a single
    // quote is present and no sign such as $ would still be read inside them. The literal before
    // "2J" is split because a hex escape would otherwise take in the 2.
    const Case cases[] = {
        {"an ordinary path", "/home/u/.local/share/envtune/C/_DAT/note.env", "/home/u/.local/share/envtune/C/_DAT/note.env"},
        {"the signs of ordinary names", "/a/b-c_d.e+f,g%h:i@j{k}l]~#", "/a/b-c_d.e+f,g%h:i@j{k}l]~#"},
        {"UTF-8 letters", "/home/u/Z\xc3\xbcrich-\xd0\x96\xd1\x83\xd0\xba", "/home/u/Z\xc3\xbcrich-\xd0\x96\xd1\x83\xd0\xba"},
        {"a space", "/home/u/My Palmtop/C", "'/home/u/My Palmtop/C'"},
        {"a sign the shell reads", "/tmp/a&b;c$d", "'/tmp/a&b;c$d'"},
        {"a leading tilde", "~/c", "'~/c'"},
        {"single quotes and a space", "/tmp/it's a 'b'", "\"/tmp/it's a 'b'\""},
        {"a single quote and a sign the shell reads", "/tmp/it's$", "'/tmp/it'\\''s$'"},
        {"a single quote and a line break", "/tmp/it's\n", "'/tmp/it'\\''s'$'\\n'"},
        {"a line break", "/tmp/a\nb/note.env", "'/tmp/a'$'\\n''b/note.env'"},
        {"an escape sequence that colours", "/tmp/\x1b[31mred", "'/tmp/'$'\\033''[31mred'"},
        {"control characters together, at the end", "/tmp/x\r\t", "'/tmp/x'$'\\r\\t'"},
        {"a Latin-1 byte", "/tmp/caf\xe9" "/note.env", "'/tmp/caf'$'\\351''/note.env'"},
        {"a C1 control character in UTF-8", "/tmp/a\xc2\x9b" "2J", "'/tmp/a'$'\\302\\233''2J'"},
        {"an overlong form", "/tmp/\xc0\xaf", "'/tmp/'$'\\300\\257'"},
        {"a cut-off character at the end", "/tmp/\xe2\x82", "'/tmp/'$'\\342\\202'"},
        {"DEL", "/tmp/\x7f", "'/tmp/'$'\\177'"},
        {"nothing", "", "''"},
#if defined(_WIN32)
        {"a Windows path", "C:\\Users\\u\\envtune\\C\\_DAT\\note.env", "C:\\Users\\u\\envtune\\C\\_DAT\\note.env"},
        {"a Windows path with a space and a quote", "C:\\Users\\Bob's palmtop\\C", "\"C:\\Users\\Bob's palmtop\\C\""},
#else
        {"a backslash, which the shell reads", "/tmp/a\\b", "'/tmp/a\\b'"},
#endif
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownPath(c.path), os::NativePath(c.shown)) << c.text;
}

TEST_F(HostNotes, APathIsQuotedInItsLineAndKeptAsItIsForTheDesktop)
{
    HostNote(NoteKind::Info, "wrote ", "/c/a\nb/note.env");
    HostNote(NoteKind::Info, "read ", "/c/envtune.cfg");
    HostNote(NoteKind::Warning, "", "/c/big cfg", " is larger than 1 MiB");
    // The paths are picked by kind and by the text before them, so "read " is left out although it
    // is an info note too. This comes before the flush, which forgets the notes.
    EXPECT_EQ(HostNotedPaths(NoteKind::Info, "wrote "), (std::vector<std::string>{"/c/a\nb/note.env"}));
    EXPECT_EQ(Flushed(false), os::NativePath("envtune: wrote '/c/a'$'\\n''b/note.env'\nenvtune: read /c/envtune.cfg\n"
                                             "envtune: '/c/big cfg' is larger than 1 MiB\n"));
}

// A failed save decides over a normal end and keys that ran out, then output that could not be
// written; a run that could not go on keeps its own status.
TEST_F(HostNotes, AFailedSaveThenFailedOutputDecideTheStatus)
{
    // Only statuses 0 and 3 are replaced, by 5 for a save and 6 for output; 1 and 99 stay.
    struct Case {
        const char* text;
        bool saveFailed, outputFailed;
        int status, want;
    };
    const Case cases[] = {
        {"nothing failed", false, false, 0, 0},
        {"the keys ran out", false, false, 3, 3},
        {"a save failed", true, false, 0, 5},
        {"a save failed, then the keys ran out at the Sorry box", true, false, 3, 5},
        {"a screenshot failed", false, true, 0, 6},
        {"a screenshot failed, then the keys ran out", false, true, 3, 6},
        {"both", true, true, 0, 5},
        {"the display could not start", true, true, 1, 1},
        {"out of memory", true, false, 99, 99},
    };
    for (const Case& c : cases) {
        // Without this the failed save of an earlier row would turn the 6 of the first screenshot
        // row into 5.
        TakeHostNotes();
        if (c.saveFailed)
            HostNoteFailedSave("could not write ", "/c/x", ": No space left on device");
        if (c.outputFailed)
            HostOutputFailed();
        EXPECT_EQ(HostRunStatus(c.status), c.want) << c.text;
    }
    // The last row left a failed save behind, so 0 here depends on the call clearing it.
    TakeHostNotes();
    EXPECT_EQ(HostRunStatus(0), 0) << "taking the notes forgets the failures";
}

}  // namespace
