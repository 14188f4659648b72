// What the selector shows when it opens: the directory line, the mask, both lists in byte order.
#include <gtest/gtest.h>

#include "filesel/filesel.h"
#include "selector_fixture.h"

namespace {

class SelectorOpens : public SelectorTest {
protected:
    void SetUp() override
    {
        SelectorTest::SetUp();
        // A directory whose name matches the mask is a directory, not a file.
        c->MakeDir("_DAT/OLD.NDB");
        c->MakeDir("_DAT/SUB");
        // Host names in any case: DOS shows them in capitals and the list sorts those.
        for (const char* f : {"_DAT/NOTES.NDB", "_DAT/alpha.ndb", "_DAT/1.NDB", "_DAT/B_X.NDB", "_DAT/BA.NDB",
                              "_DAT/zeta.ndb", "_DAT/README.TXT", "_DAT/SUB/INNER.NDB", "ROOT.NDB"})
            c->Write(f, "x");
    }
};

TEST_F(SelectorOpens, StartDirectoryListsAndDirectoryLine)
{
    struct Case {
        const char* text;
        const char* directory;
        const char* dirLine;
        const char* files;
        const char* dirs;
    };
    // Sorting goes by the capital letters: BA.NDB comes before B_X.NDB because A is 0x41 and _ is
    // 0x5F. In small letters a would be 0x61 and the two would change places.
    const Case cases[] = {
        {"the data directory", "c:\\_dat", "Directory: C:\\_DAT", "1.NDB ALPHA.NDB BA.NDB B_X.NDB NOTES.NDB ZETA.NDB",
         ".. OLD.NDB SUB [-C-]"},
        {"a root has no ..", "c:\\", "Directory: C:\\", "ROOT.NDB", "_DAT [-C-]"},
        {"a directory without a drive", "\\_dat\\sub", "Directory: C:\\_DAT\\SUB", "INNER.NDB", ".. [-C-]"},
        {"a missing start directory opens on the current one, the line keeps its label", "c:\\nothere",
         "Directory: ", "ROOT.NDB", "_DAT [-C-]"},
        {"a drive that does not exist: the same", "q:\\", "Directory: ", "ROOT.NDB", "_DAT [-C-]"},
    };
    for (const Case& c : cases) {
        SelectorView view;
        keys = KeyFeeder();
        // Look comes before any key, so it sees the selector just as it opened.
        keys.Look(&view, &FileSelectDialog).Key(K_ESC);
        EXPECT_EQ(Run(c.directory), -2) << c.text;
        EXPECT_TRUE(view.open) << c.text;
        EXPECT_EQ(view.dirLine, c.dirLine) << c.text;
        EXPECT_EQ(view.name, "*.ndb") << c.text;
        EXPECT_EQ(view.files, c.files) << c.text;
        EXPECT_EQ(view.dirs, c.dirs) << c.text;
        EXPECT_EQ(view.focus, FS_NAME) << c.text;
    }
}

TEST_F(SelectorOpens, EveryMappedDriveFollowsTheDirectoriesInDriveOrder)
{
    // B: and D: are not mapped and leave no gap or entry in the list.
    TempDrive a('A', false);
    TempDrive e('E', false);
    SelectorView view;
    keys.Look(&view, &FileSelectDialog).Key(K_ESC);
    EXPECT_EQ(Run(), -2);
    EXPECT_EQ(view.dirs, ".. OLD.NDB SUB [-A-] [-C-] [-E-]");
    // Probing the drives leaves C: current.
    EXPECT_EQ(CurrentDir(), "C:\\");
}

TEST_F(SelectorOpens, WindowAtItsFixedPlaceWithTheTitle)
{
    Window seen{};
    // The window exists only while the selector runs, so it is copied from inside the key script.
    // The lambda captures nothing, as Call takes a plain function pointer, and seen is passed
    // through the context.
    auto copy = [](void* context) { *static_cast<Window*>(context) = *FileSelectDialog.window; };
    keys.Call(copy, &seen).Key(K_ESC);
    EXPECT_EQ(Run(), -2);
    EXPECT_EQ(seen.x1, 40);
    EXPECT_EQ(seen.y1, 15);
    EXPECT_EQ(seen.x2, 594);
    EXPECT_EQ(seen.y2, 188);
    // The shared template must be closed again, or the next test would start with a stale window.
    EXPECT_EQ(FileSelectDialog.window, nullptr);
}

TEST_F(SelectorOpens, MaskIsCutToNineteenCharacters)
{
    struct Case {
        const char* text;
        const char* mask;
        const char* shown;
    };
    // N*.ndb has 6 characters, so 13 question marks fill the 19 and the 14th is lost. The extra
    // marks do not change the match, and NOTES.NDB is the one file found in every case.
    const Case cases[] = {
        {"19 characters fit", "N*.ndb?????????????", "N*.ndb?????????????"},
        {"the 20th is cut", "N*.ndb??????????????", "N*.ndb?????????????"},
        {"far longer", "N*.ndb????????????????????????????????????????", "N*.ndb?????????????"},
    };
    for (const Case& c : cases) {
        SelectorView view;
        keys = KeyFeeder();
        keys.Look(&view, &FileSelectDialog).Key(K_ESC);
        EXPECT_EQ(Run("c:\\_dat", c.mask), -2) << c.text;
        EXPECT_EQ(view.name, c.shown) << c.text;
        EXPECT_EQ(view.files, "NOTES.NDB") << c.text;
    }
}

}  // namespace
