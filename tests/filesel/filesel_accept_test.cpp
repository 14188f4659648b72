// Accepting a name: the composed path, new masks that keep the selector open, paths that do not
// fit the caller's buffer, and a caller's extra item.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filesel/filesel.h"
#include "items/button.h"
#include "selector_fixture.h"
#include "keys/keys.h"

namespace {

// Gives drive C: a small tree to accept names from: files in _DAT, in SUB below it and at the
// root. A test queues its keys first and then calls Run, which returns -1 for an accepted name, -2
// for a cancel, or the index of a caller's own item.
class SelectorAccepts : public SelectorTest {
protected:
    void SetUp() override
    {
        SelectorTest::SetUp();
        c->MakeDir("_DAT/SUB");
        for (const char* f : {"_DAT/NOTES.NDB", "_DAT/ALPHA.NDB", "_DAT/README.TXT", "_DAT/SUB/INNER.NDB", "ROOT.NDB"})
            c->Write(f, "x");
    }
};

TEST_F(SelectorAccepts, ComposesThePathFromTheDirectoryDosReports)
{
    struct Case {
        const char* text;
        const char* directory;
        const char* typed;
        std::vector<uint16_t> keys;
        const char* path;
    };
    // The directory part comes back in DOS's upper case and the name as typed: notes.ndb gives
    // C:\_DAT\notes.ndb, though the file is NOTES.NDB. Tab lands on ALPHA.NDB, the first file, so
    // one Down reaches NOTES.NDB. The last case types 36 characters, and the field drops the final
    // 7.
    const Case cases[] = {
        {"Enter on a file in the Files list", "c:\\_dat", "", {K_TAB, K_DOWN, K_ENTER}, "C:\\_DAT\\NOTES.NDB"},
        {"at the root, no doubled backslash", "c:\\", "", {K_TAB, K_ENTER}, "C:\\ROOT.NDB"},
        {"F10 from the Files list", "c:\\_dat", "", {K_TAB, K_F10}, "C:\\_DAT\\ALPHA.NDB"},
        {"a typed name that does not exist", "c:\\_dat", "new.ndb", {K_ENTER}, "C:\\_DAT\\new.ndb"},
        {"a typed name of a file that exists", "c:\\_dat", "notes.ndb", {K_ENTER}, "C:\\_DAT\\notes.ndb"},
        {"a typed path moves there first", "c:\\_dat", "c:\\_dat\\sub\\x.ndb", {K_ENTER}, "C:\\_DAT\\SUB\\x.ndb"},
        {"a path from the root", "c:\\_dat", "\\top.ndb", {K_ENTER}, "C:\\top.ndb"},
        {"a path up one level", "c:\\_dat", "..\\up.ndb", {K_ENTER}, "C:\\up.ndb"},
        {"a drive and a name", "c:\\_dat", "c:x.ndb", {K_ENTER}, "C:\\_DAT\\x.ndb"},
        {"a path to a missing directory keeps the selector's", "c:\\_dat", "\\none\\y.ndb", {K_ENTER},
         "C:\\_DAT\\y.ndb"},
        {"the name field holds 29 characters", "c:\\_dat", "abcdefghijklmnopqrstuvwxyz0123456789", {K_ENTER},
         "C:\\_DAT\\abcdefghijklmnopqrstuvwxyz012"},
    };
    for (const Case& c : cases) {
        keys = KeyFeeder();
        keys.Type(c.typed);
        for (uint16_t k : c.keys)
            keys.Key(k);
        EXPECT_EQ(Run(c.directory), -1) << c.text;
        EXPECT_STREQ(result, c.path) << c.text;
        EXPECT_TRUE(TailUntouched()) << c.text;
        EXPECT_EQ(CurrentDir(), "C:\\") << c.text;
    }
}

TEST_F(SelectorAccepts, NameWithWildcardsRefillsAndStaysOpen)
{
    struct Case {
        const char* text;
        const char* typed;
        const char* dirLine;
        const char* name;
        const char* files;
    };
    const Case cases[] = {
        {"a new mask", "*.txt", "Directory: C:\\_DAT", "*.txt", "README.TXT"},
        {"a mask with ?", "?otes.*", "Directory: C:\\_DAT", "?otes.*", "NOTES.NDB"},
        {"a mask in a subdirectory moves there", "sub\\*.ndb", "Directory: C:\\_DAT\\SUB", "*.ndb", "INNER.NDB"},
        {"a directory alone shows the caller's mask there", "c:\\", "Directory: C:\\", "*.ndb", "ROOT.NDB"},
    };
    for (const Case& c : cases) {
        SelectorView view;
        keys = KeyFeeder();
        // The view is taken between Enter and Esc, so it shows the refilled lists while the dialog
        // is still open.
        keys.Type(c.typed).Key(K_ENTER).Look(&view, &FileSelectDialog).Key(K_ESC);
        EXPECT_EQ(Run(), -2) << c.text;
        EXPECT_TRUE(view.open) << c.text;
        EXPECT_EQ(view.dirLine, c.dirLine) << c.text;
        EXPECT_EQ(view.name, c.name) << c.text;
        EXPECT_EQ(view.files, c.files) << c.text;
        EXPECT_EQ(view.focus, FS_NAME) << c.text;
        EXPECT_TRUE(ResultUntouched()) << c.text;
    }
}

// A current directory of 65 characters leaves room for a name of 13 in 79.
class SelectorDeep : public SelectorTest {
protected:
    static constexpr const char* kDeep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG";
    static constexpr const char* kDos = "c:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG";
    void SetUp() override
    {
        SelectorTest::SetUp();
        c->MakeDir(kDeep);
    }
};

TEST_F(SelectorDeep, PathThatDoesNotFitIsNotAccepted)
{
    struct Case {
        const char* text;
        const char* typed;
        int16_t want;
    };
    // With the joining backslash the directory takes 66 characters: 13 for ABCDEFGHI.TXT make 79,
    // and one letter more makes 80. The last name has 28, within the field's 29, so it is the path
    // length that refuses it.
    const Case cases[] = {
        {"79 characters fit", "ABCDEFGHI.TXT", -1},
        {"80 do not", "ABCDEFGHIJ.TXT", -2},
        {"far longer do not", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.T", -2},
    };
    for (const Case& c : cases) {
        SelectorView before, after;
        keys = KeyFeeder();
        keys.Type(c.typed).Look(&before, &FileSelectDialog).Key(K_ENTER).Look(&after, &FileSelectDialog).Key(K_ESC);
        EXPECT_EQ(Run(kDos), c.want) << c.text;
        EXPECT_TRUE(TailUntouched()) << c.text;
        EXPECT_EQ(before.dirLine, "Directory: C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG")
            << c.text;
        // An accepted name ends the run at Enter, so the second look never happens and after holds
        // nothing to compare.
        if (c.want == -1) {
            EXPECT_EQ(std::strlen(result), 79u) << c.text;
            EXPECT_EQ(std::string(result).substr(66), c.typed) << c.text;
            continue;
        }
        // Still open, in its directory, with the name as it was typed.
        EXPECT_TRUE(ResultUntouched()) << c.text;
        EXPECT_TRUE(after.open) << c.text;
        EXPECT_EQ(after.name, before.name) << c.text;
        EXPECT_EQ(after.dirLine, before.dirLine) << c.text;
        EXPECT_EQ(after.focus, FS_NAME) << c.text;
    }
}

// A caller's template may carry items after the six; pressing one ends the selector with its index.
TEST_F(SelectorAccepts, ExtraItemOfTheCallersTemplateEndsTheRun)
{
    DialogItem items[7];
    std::memcpy(items, FileSelectItems, sizeof FileSelectItems);
    // Index 6, right after the six copied items, is the value Run must return. The & marks x as
    // the hot key, which Alt+X presses below.
    items[6] = {468, 66, 80, 21, 0, "E&xtra", nullptr, IhButton, sizeof(ButtonState), nullptr};
    // A copy, so that the shared template keeps its own items; items and itemCount have to change
    // together.
    Dialog dialog = FileSelectDialog;
    dialog.items = items;
    dialog.itemCount = 7;
    // The typed name is there to show that an extra item does not compose a path: the result must
    // stay untouched.
    keys.Type("new.ndb").Key(AltKeyCode('x'));
    EXPECT_EQ(Run("c:\\_dat", "*.ndb", &dialog), 6);
    EXPECT_TRUE(ResultUntouched());
    EXPECT_EQ(dialog.window, nullptr);
    EXPECT_EQ(CurrentDir(), "C:\\");
}

}  // namespace
