// Moving through the lists: previews, changes of directory and drive, drives that are not
// ready, and the current drive and directory put back at the end.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filesel/filesel.h"
#include "machine/dos_calls.h"
#include "machine/screen/framebuffer.h"
#include "selector_fixture.h"
#include "keys/keys.h"

namespace {

// Alt+D and Alt+F go straight to the Directories and Files lists, so a case need not count Tabs
// from wherever the focus is.
const uint16_t K_ALT_D = AltKeyCode('d');
const uint16_t K_ALT_F = AltKeyCode('f');

// Adds a second drive, A:, to a tree on C:, so that moves can cross drives. Started in C:\_DAT,
// the Directories list reads .. SUB [-A-] [-C-], and the cases count their Down keys by that
// order: two reach A: and three reach C:.
class SelectorDirs : public SelectorTest {
protected:
    void SetUp() override
    {
        SelectorTest::SetUp();
        c->MakeDir("_DAT/SUB");
        for (const char* f : {"_DAT/NOTES.NDB", "_DAT/ALPHA.NDB", "_DAT/SUB/INNER.NDB", "ROOT.NDB", "ROOT.TXT"})
            c->Write(f, "x");
        a = std::make_unique<TempDrive>('A', false);
        a->MakeDir("FOLDER");
        a->Write("DISK.NDB", "x");
    }
    // Starts a new queue with the typed text first and the list keys after it. Looks and the
    // closing key must be added after this call, as it discards what was queued before.
    void Feed(const char* typed, const std::vector<uint16_t>& list)
    {
        keys = KeyFeeder();
        keys.Type(typed);
        for (uint16_t k : list)
            keys.Key(k);
    }
    std::unique_ptr<TempDrive> a;
};

TEST_F(SelectorDirs, NameFieldFollowsTheListThatHasTheFocus)
{
    struct Case {
        const char* text;
        const char* typed;
        std::vector<uint16_t> keys;
        const char* name;
    };
    // Moving only previews: with a directory or drive selected, the field shows where Enter would
    // go, followed by the current mask. A typed mask becomes current once Enter applies it, so
    // *.txt gives ..\*.txt; x.ndb has no wildcard, so the preview keeps *.ndb.
    const Case cases[] = {
        {"Tab into the Files list shows its selected file", "", {K_TAB}, "ALPHA.NDB"},
        {"moving in the Files list", "", {K_TAB, K_DOWN}, "NOTES.NDB"},
        {"and back", "", {K_TAB, K_DOWN, K_UP}, "ALPHA.NDB"},
        {"Alt+F from the name field", "", {K_ALT_F}, "ALPHA.NDB"},
        {"Tab on into the Directories list previews ..", "", {K_TAB, K_TAB}, "..\\*.ndb"},
        {"Alt+D previews the selected entry", "", {K_ALT_D}, "..\\*.ndb"},
        {"onto a subdirectory", "", {K_ALT_D, K_DOWN}, "SUB\\*.ndb"},
        {"onto a drive: its root", "", {K_ALT_D, K_DOWN, K_DOWN}, "A:\\*.ndb"},
        {"onto the next drive", "", {K_ALT_D, K_DOWN, K_DOWN, K_DOWN}, "C:\\*.ndb"},
        {"a typed mask is kept", "*.txt", {K_ENTER, K_ALT_D}, "..\\*.txt"},
        {"a typed name is no mask", "x.ndb", {K_ALT_D}, "..\\*.ndb"},
    };
    for (const Case& c : cases) {
        SelectorView view;
        Feed(c.typed, c.keys);
        // F9 cancels in one press, while Esc may first be spent on undoing typed text.
        keys.Look(&view, &FileSelectDialog).Key(K_F9);
        EXPECT_EQ(Run(), -2) << c.text;
        EXPECT_EQ(view.name, c.name) << c.text;
        EXPECT_EQ(view.dirLine, "Directory: C:\\_DAT") << c.text;
    }
}

TEST_F(SelectorDirs, EnterInTheDirectoriesListMovesAndRefills)
{
    struct Case {
        const char* text;
        const char* typed;
        std::vector<uint16_t> keys;
        const char* dirLine;
        const char* files;
        const char* dirs;
        const char* name;
    };
    // In the last case the first Enter applies *.txt, Alt+D selects .., and the second Enter moves
    // to the root with that mask, so ROOT.TXT is listed and ROOT.NDB is not. The root has no ..
    // entry, so its list starts with _DAT.
    const Case cases[] = {
        {"up with ..", "", {K_ALT_D, K_ENTER}, "Directory: C:\\", "ROOT.NDB", "_DAT [-A-] [-C-]", "*.ndb"},
        {"into a subdirectory", "", {K_ALT_D, K_DOWN, K_ENTER}, "Directory: C:\\_DAT\\SUB", "INNER.NDB",
         ".. [-A-] [-C-]", "*.ndb"},
        {"to another drive's root", "", {K_ALT_D, K_DOWN, K_DOWN, K_ENTER}, "Directory: A:\\", "DISK.NDB",
         "FOLDER [-A-] [-C-]", "*.ndb"},
        {"a typed mask survives the move", "*.txt", {K_ENTER, K_ALT_D, K_ENTER}, "Directory: C:\\", "ROOT.TXT",
         "_DAT [-A-] [-C-]", "*.txt"},
    };
    for (const Case& c : cases) {
        SelectorView view;
        Feed(c.typed, c.keys);
        keys.Look(&view, &FileSelectDialog).Key(K_ESC);
        EXPECT_EQ(Run(), -2) << c.text;
        EXPECT_EQ(view.dirLine, c.dirLine) << c.text;
        EXPECT_EQ(view.files, c.files) << c.text;
        EXPECT_EQ(view.dirs, c.dirs) << c.text;
        EXPECT_EQ(view.name, c.name) << c.text;
        EXPECT_EQ(view.focus, FS_DIRS) << c.text;
    }
}

TEST_F(SelectorDirs, DriveThatIsNotReadyKeepsTheSelectorWhereItWasWithoutAPrompt)
{
    machine->DosDrives().MapDrive('A', a->Outside() + "/missing");
    // Without the guard DOS would ask the user.
    testing::internal::CaptureStderr();
    // The unguarded call is a control: it proves that DOS's question reaches standard error,
    // without which the empty captures below would prove nothing.
    uint16_t attr = 0;
    DosGetAttributes("A:\\", &attr);
    ASSERT_NE(testing::internal::GetCapturedStderr(), "");

    struct Case {
        const char* text;
        const char* typed;
        std::vector<uint16_t> keys;
        int16_t focus;
    };
    const Case cases[] = {
        {"typing A:\\ and Enter", "a:\\", {K_ENTER}, FS_NAME},
        {"Enter on its drive entry", "", {K_ALT_D, K_DOWN, K_DOWN, K_ENTER}, FS_DIRS},
    };
    for (const Case& c : cases) {
        SelectorView view;
        Feed(c.typed, c.keys);
        keys.Look(&view, &FileSelectDialog).Key(K_F9);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), -2) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text;
        EXPECT_EQ(view.dirLine, "Directory: C:\\_DAT") << c.text;
        EXPECT_EQ(view.name, "*.ndb") << c.text;
        EXPECT_EQ(view.files, "ALPHA.NDB NOTES.NDB") << c.text;
        EXPECT_EQ(view.dirs, ".. SUB [-A-] [-C-]") << c.text;
        EXPECT_EQ(view.focus, c.focus) << c.text;
        // The guard is off again.
        EXPECT_EQ(DosGetCritErrVector(), DosDefaultCritErrHandler) << c.text;
    }
}

TEST_F(SelectorDirs, CurrentDriveAndDirectoryComeBack)
{
    struct Case {
        const char* text;
        const char* typed;
        std::vector<uint16_t> keys;
        int16_t want;
        const char* path;
        const char* aDir;   // A:'s own current directory stays as the user left it
    };
    // On A: the list is FOLDER [-A-] [-C-], so the second Enter of the sixth case enters FOLDER,
    // and A: is left there while C: gets its directory back.
    const Case cases[] = {
        {"Esc", "", {K_ESC}, -2, nullptr, ""},
        {"F9", "", {K_F9}, -2, nullptr, ""},
        {"Esc undoes the typing first, then cancels", "zz", {K_ESC, K_ESC}, -2, nullptr, ""},
        {"F9 from the Files list", "", {K_TAB, K_F9}, -2, nullptr, ""},
        {"cancelled after moving up", "", {K_ALT_D, K_ENTER, K_ESC}, -2, nullptr, ""},
        {"cancelled on another drive", "", {K_ALT_D, K_DOWN, K_DOWN, K_ENTER, K_ENTER, K_F9}, -2, nullptr,
         "FOLDER"},
        {"accepted on another drive", "", {K_ALT_D, K_DOWN, K_DOWN, K_ENTER, K_ALT_F, K_ENTER}, -1, "A:\\DISK.NDB", ""},
    };
    for (const Case& c : cases) {
        // Set again for every case, as one of them leaves A: in FOLDER. C:\_DAT\SUB differs from
        // the C:\_DAT that the selector opens in, so coming back is a real change.
        ASSERT_EQ(DosChangeDir("A:\\"), 0);
        ASSERT_EQ(DosChangeDir("C:\\_DAT\\SUB"), 0);
        Feed(c.typed, c.keys);
        EXPECT_EQ(Run(), c.want) << c.text;
        if (c.path)
            EXPECT_STREQ(result, c.path) << c.text;
        else
            EXPECT_TRUE(ResultUntouched()) << c.text;
        EXPECT_EQ(CurrentDir(), "C:\\_DAT\\SUB") << c.text;
        char aDir[64];
        // Drive 1 is A: here, and the path comes without drive or leading backslash, so the root
        // reads as an empty string.
        DosGetCurrentDir(1, aDir);
        EXPECT_STREQ(aDir, c.aDir) << c.text;
    }
}

TEST_F(SelectorDirs, ScreenUnderTheWindowComesBack)
{
    uint8_t* bits = machine->Screen().MutableBits();
    // The pattern repeats only every 256 bytes, so a background put back a few bytes off would
    // show.
    for (size_t i = 0; i < Framebuffer::kStride * Framebuffer::kHeight; ++i)
        bits[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> before(bits, bits + Framebuffer::kStride * Framebuffer::kHeight);
    // Entering SUB makes the lists refill, so the check also covers drawing done after the window
    // opened.
    keys.Keys({K_ALT_D, K_DOWN, K_ENTER, K_ESC});
    EXPECT_EQ(Run(), -2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), machine->Screen().Bits()));
}

}  // namespace
