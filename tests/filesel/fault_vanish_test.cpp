// A folder that disappears from the host while the selector shows it: the drive's own folder,
// the directory on view, or one listed in it. The selector stays where it was without asking
// DOS's question, and the caller's drive and directory come back at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "filesel/filesel.h"
#include "machine/dos_calls.h"
#include "selector_fixture.h"
#include "keys/keys.h"

namespace {

const uint16_t K_ALT_D = AltKeyCode('d');
const uint16_t K_ALT_F = AltKeyCode('f');

class SelectorVanish : public SelectorTest {
protected:
    void SetUp() override
    {
        SelectorTest::SetUp();
        c->MakeDir("_DAT/SUB");
        c->Write("_DAT/NOTES.NDB", "x");
        a = std::make_unique<TempDrive>('A', false);
        a->MakeDir("FOLDER/SUB");
        a->Write("FOLDER/DISK.NDB", "x");
        a->Write("FOLDER/SUB/INNER.NDB", "x");
    }
    static void Remove(void* path)
    {
        std::error_code ec;
        std::filesystem::remove_all(*static_cast<std::string*>(path), ec);
        EXPECT_FALSE(ec) << ec.message();
    }
    std::unique_ptr<TempDrive> a;
};

TEST_F(SelectorVanish, FolderThatGoesWhileShownKeepsTheSelectorWhereItWas)
{
    enum Gone { DRIVE, SHOWN, LISTED };
    struct Case {
        const char* text;
        Gone gone;
        const char* typed;            // after the folder went
        std::vector<uint16_t> keys;
        const char* dirLine;          // afterwards
        const char* files;
        const char* dirs;
    };
    // The Directories list of A:\FOLDER is ".. SUB [-A-] [-C-]".
    const Case cases[] = {
        {"the drive: moving in the Files list", DRIVE, "", {K_TAB, K_DOWN, K_UP}, "Directory: A:\\FOLDER",
         "DISK.NDB", ".. SUB [-A-] [-C-]"},
        {"the drive: moving in the Directories list", DRIVE, "", {K_ALT_D, K_DOWN, K_DOWN}, "Directory: A:\\FOLDER",
         "DISK.NDB", ".. SUB [-A-] [-C-]"},
        {"the drive: Enter on ..", DRIVE, "", {K_ALT_D, K_ENTER}, "Directory: A:\\FOLDER", "", "[-A-] [-C-]"},
        {"the drive: Enter on a subdirectory", DRIVE, "", {K_ALT_D, K_DOWN, K_ENTER}, "Directory: A:\\FOLDER", "",
         "[-A-] [-C-]"},
        {"the drive: Enter on its own drive entry", DRIVE, "", {K_ALT_D, K_DOWN, K_DOWN, K_ENTER},
         "Directory: A:\\FOLDER", "", "[-A-] [-C-]"},
        {"the drive: a new mask", DRIVE, "*.txt", {K_ENTER}, "Directory: A:\\FOLDER", "", "[-A-] [-C-]"},
        {"the drive: a typed directory on it", DRIVE, "a:\\folder\\sub\\*.ndb", {K_ENTER}, "Directory: A:\\FOLDER",
         "", "[-A-] [-C-]"},
        {"the drive: Enter on the other drive leaves for it", DRIVE, "", {K_ALT_D, K_DOWN, K_DOWN, K_DOWN, K_ENTER},
         "Directory: C:\\", "", "_DAT [-A-] [-C-]"},
        {"the shown folder: Enter on ..", SHOWN, "", {K_ALT_D, K_ENTER}, "Directory: A:\\", "", "[-A-] [-C-]"},
        {"the shown folder: Enter on a subdirectory", SHOWN, "", {K_ALT_D, K_DOWN, K_ENTER},
         "Directory: A:\\FOLDER", "", "[-A-] [-C-]"},
        {"the shown folder: a new mask", SHOWN, "*.*", {K_ENTER}, "Directory: A:\\FOLDER", "", "[-A-] [-C-]"},
        {"a listed folder: Enter on it", LISTED, "", {K_ALT_D, K_DOWN, K_ENTER}, "Directory: A:\\FOLDER",
         "DISK.NDB", ".. [-A-] [-C-]"},
    };
    for (const Case& c : cases) {
        std::string folder = c.gone == DRIVE    ? a->Root()
                             : c.gone == SHOWN ? a->Host("FOLDER")
                                                : a->Host("FOLDER/SUB");
        // Put back for the next case.
        a->MakeDir("FOLDER/SUB");
        a->Write("FOLDER/DISK.NDB", "x");
        a->Write("FOLDER/SUB/INNER.NDB", "x");
        ASSERT_EQ(DosChangeDir("A:\\"), 0) << c.text;
        ASSERT_EQ(DosChangeDir("C:\\_DAT\\SUB"), 0) << c.text;
        DosSelectDrive(2);

        SelectorView view, after;
        keys = KeyFeeder();
        keys.Look(&view, &FileSelectDialog).Call(Remove, &folder).Type(c.typed);
        for (uint16_t k : c.keys)
            keys.Key(k);
        keys.Look(&after, &FileSelectDialog).Key(K_ESC).Key(K_ESC);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run("a:\\folder"), -2) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.text << ": DOS asked about the drive";

        EXPECT_EQ(view.dirLine, "Directory: A:\\FOLDER") << c.text;
        EXPECT_EQ(after.open, true) << c.text;
        EXPECT_EQ(after.dirLine, c.dirLine) << c.text;
        // What the keys show: lists refilled from what is left, or as they were when only moved in.
        EXPECT_EQ(after.files, c.files) << c.text;
        EXPECT_EQ(after.dirs, c.dirs) << c.text;
        EXPECT_TRUE(ResultUntouched()) << c.text;
        EXPECT_EQ(CurrentDir(), "C:\\_DAT\\SUB") << c.text << ": the caller's directory comes back";
        EXPECT_EQ(DosGetCritErrVector(), DosDefaultCritErrHandler) << c.text;
    }
}

TEST_F(SelectorVanish, NameAcceptedOnAVanishedDriveIsComposedFromWhereTheSelectorStands)
{
    // The selector does not test that a chosen file exists (a new NOTE.ENV path is a fine
    // answer), so a name in a folder that has gone is still composed and handed back.
    std::string folder = a->Root();
    keys = KeyFeeder();
    keys.Call(Remove, &folder).Key(K_ALT_F).Key(K_ENTER);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run("a:\\folder"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(result, "A:\\FOLDER\\DISK.NDB");
    EXPECT_TRUE(TailUntouched());
}

}  // namespace
