// Browse in the built program: the selector over the settings dialog, the chosen path in the
// Last File field and in NOTE.ENV, and the current directory left where it was.
#include <filesystem>
#include <string>

#include "e2e/e2e.h"
#include "support/golden.h"

namespace {

// C:\_DAT with two NoteTaker files, another file and a subdirectory.
void MakeDataFiles(const Scratch& s)
{
    std::filesystem::create_directories(s.Drive("_DAT/SUB"));
    // ROOT.NDB lies above _DAT for the cases that leave that directory, and README.TXT is there
    // for the case that changes the mask.
    for (const char* f : {"_DAT/NOTES.NDB", "_DAT/ALPHA.NDB", "_DAT/README.TXT", "ROOT.NDB"})
        WriteBytes(s.Drive(f), "x");
}

// NOTE.ENV's last-file field, the first 80 bytes.
std::string LastFileOf(const Scratch& s) { return NoteEnvOf(s).substr(0, 80); }

// Each way of opening the selector has to lead to the same result, so the cases differ in their
// opening keys and share the rest of the script and the checks.
TEST(Browse, ChosenFileGoesIntoTheFieldAndNoteEnv)
{
    struct Case {
        const char* text;
        const char* open;   // keys in the settings dialog that open the selector
    };
    const Case cases[] = {
        {"the hotkey R from a button", "Tab Tab Tab Tab Tab \"r\""},
        {"Alt+R from an edit field", "A-r"},
        {"Enter on the Browse button", "S-Tab Enter"},
        {"Space on the Browse button", "S-Tab Space"},
    };
    for (const Case& c : cases) {
        Scratch s;
        MakeDataFiles(s);
        const std::string selector = s.Temp("selector.png"), back = s.Temp("back.png");
        // Tab goes to the Files list, which starts on ALPHA.NDB; Down moves to NOTES.NDB and Enter
        // takes it. F10 then asks whether to save, and F3 answers yes.
        ProcessResult r = s.Run(std::string(c.open) + " shot=" + selector + " Tab Down Enter shot=" + back + " F10 F3");
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        EXPECT_EQ(r.err, SavedLines(s)) << c.text;
        Framebuffer screen;
        ASSERT_TRUE(LoadShot(selector, &screen)) << c.text;
        EXPECT_TRUE(FindText(screen, "Select last notetaker file", true)) << c.text;
        EXPECT_TRUE(FindText(screen, "Directory: C:\\_DAT")) << c.text;
        // Back in the settings dialog the field shows the path, selected because it has the focus.
        ASSERT_TRUE(LoadShot(back, &screen)) << c.text;
        EXPECT_TRUE(FindText(screen, "C:\\_DAT\\NOTES.NDB", true)) << c.text;
        EXPECT_FALSE(FindText(screen, "Select last notetaker file", true)) << c.text;
        EXPECT_EQ(LastFileOf(s), Field("C:\\_DAT\\NOTES.NDB", 80)) << c.text;
        // Past the 80 bytes of the field the record must equal the defaults: choosing a file
        // changes nothing else.
        EXPECT_EQ(NoteEnvOf(s).substr(80), DefaultNoteEnv().substr(80)) << c.text;
        // The line end is part of the search, so a longer path that merely starts this way does
        // not match.
        EXPECT_NE(ReadBytes(s.Drive("envtune.cfg")).find("LastFile=C:\\_DAT\\NOTES.NDB\r\n"), std::string::npos)
            << c.text;
    }
}

// Enter on a plain name accepts it, completed with the selector's directory, while a mask such as
// *.txt refills the list and keeps the selector open. Typed names keep their case, but the drive
// letter is raised: c:\root.ndb becomes C:\root.ndb.
TEST(Browse, TypedNameIsTakenWhetherOrNotItExists)
{
    struct Case {
        const char* text;
        const char* keys;   // in the selector
        const char* path;
    };
    // Backslashes are escaped twice, once for C++ and once for the key script, so four of them
    // here type one. In the capacity case 36 characters are typed and the last eight are dropped.
    const Case cases[] = {
        {"a name that does not exist", "\"new.ndb\" Enter", "C:\\_DAT\\new.ndb"},
        {"a path to another directory", "\"c:\\\\root.ndb\" Enter", "C:\\root.ndb"},
        {"a new mask first, then a file of it", "\"*.txt\" Enter Tab Enter", "C:\\_DAT\\README.TXT"},
        {"up with .. and a file there", "A-d Enter A-f Enter", "C:\\ROOT.NDB"},
        {"the Note File field holds 28 characters", "\"abcdefghijklmnopqrstuvwxyz0123456789\" Enter",
         "C:\\_DAT\\abcdefghijklmnopqrstuvwxyz01"},
        {"F10 in the selector accepts too", "\"x.ndb\" F10", "C:\\_DAT\\x.ndb"},
    };
    for (const Case& c : cases) {
        Scratch s;
        MakeDataFiles(s);
        ProcessResult r = s.Run(std::string("A-r ") + c.keys + " F10 F3");
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        EXPECT_EQ(LastFileOf(s), Field(c.path, 80)) << c.text;
    }
}

// A path from the selector is stored whole, in NOTE.ENV and envtune.cfg, up to the longest the
// selector composes: a current directory of 63 characters, a backslash and an 8.3 name.
TEST(Browse, DeepPathIsStoredWhole)
{
    struct Case {
        const char* text;
        const char* folders;   // below _DAT, one subdirectory in each
        size_t length;
    };
    const Case cases[] = {
        {"74 characters", "/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF", 74},
        {"79 characters, the most a path holds", "/AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGG", 79},
    };
    for (const Case& c : cases) {
        Scratch s;
        const std::string deep = std::string("_DAT") + c.folders;
        std::filesystem::create_directories(s.Drive(deep));
        WriteBytes(s.Drive(deep + "/ABCDEFGH.NDB"), "x");
        std::string keys = "A-r A-d";
        for (const char* p = c.folders; *p; ++p)
            if (*p == '/')
                keys += " Down Enter";   // below .., the one subdirectory
        ProcessResult r = s.Run(keys + " A-f Enter F10 F3");
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        std::string path = "C:\\" + deep + "/ABCDEFGH.NDB";
        for (char& ch : path)
            if (ch == '/')
                ch = '\\';
        ASSERT_EQ(path.size(), c.length) << c.text;
        EXPECT_EQ(LastFileOf(s), Field(path, 80)) << c.text;
        EXPECT_NE(ReadBytes(s.Drive("envtune.cfg")).find("LastFile=" + path + "\r\n"), std::string::npos) << c.text;
    }
}

// A host name outside ASCII shows in the palmtop's code page (\xC3\x9C, U+00DC, is 9Ah there),
// and picking it stores those bytes, which name the same host file again on the next run.
TEST(Browse, AHostNameOutsideAsciiIsShownAndStoredInTheCodePage)
{
    Scratch s;
    std::filesystem::create_directories(s.Drive("_DAT"));
    WriteBytes(s.Drive("_DAT/\xC3\x9C" "ber.ndb"), "x");
    WriteBytes(s.Drive("_DAT/caf\xE9.ndb"), "x");   // Latin-1: no name DOS could show
    WriteBytes(s.Drive("_DAT/a.ndb"), "x");          // first, so that the name looked for is not framed
    const std::string selector = s.Temp("selector.png");
    ProcessResult r = s.Run("A-r shot=" + selector + " Tab Down Enter F10 F3");
    ASSERT_EQ(r.status, 0) << r.err;
    Framebuffer screen;
    ASSERT_TRUE(LoadShot(selector, &screen));
    EXPECT_TRUE(FindText(screen, "\x9A" "BER.NDB"));
    EXPECT_FALSE(FindText(screen, "CAF", false) || FindText(screen, "CAF", true));
    const std::string path = "C:\\_DAT\\\x9A" "BER.NDB";
    EXPECT_EQ(LastFileOf(s), Field(path, 80));
    EXPECT_NE(ReadBytes(s.Drive("envtune.cfg")).find("LastFile=" + path + "\r\n"), std::string::npos);
}

TEST(Browse, CancelledSelectorLeavesTheFieldAndGivesItTheFocus)
{
    struct Case {
        const char* text;
        const char* cancel;
    };
    const Case cases[] = {
        {"Esc", "Esc"},
        {"F9", "F9"},
        {"F9 from the Files list", "Tab F9"},
        {"Cancel after typing and undoing", "\"zz\" Esc Esc"},
        {"Enter on Cancel", "Tab Tab Tab Tab Enter"},
    };
    for (const Case& c : cases) {
        Scratch s;
        MakeDataFiles(s);
        // A remembered path fills the field, so a cancel that emptied it can be told from one that
        // left it alone.
        WriteBytes(s.Drive("envtune.cfg"), "[Settings]\r\nLastFile=C:\\OLD.NDB\r\n");
        const std::string back = s.Temp("back.png");
        // A key typed after the selector closes lands in Last File: it has the focus.
        ProcessResult r = s.Run(std::string("A-r ") + c.cancel + " shot=" + back + " End \"X\" F10 F3");
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        Framebuffer screen;
        ASSERT_TRUE(LoadShot(back, &screen)) << c.text;
        EXPECT_TRUE(FindText(screen, "C:\\OLD.NDB", true)) << c.text;
        EXPECT_EQ(LastFileOf(s), Field("C:\\OLD.NDBX", 80)) << c.text;
    }
}

// The selector moves between directories while it is open, and envtune.cfg is written relative to
// the current one. A selector that failed to go back would take the file with it.
TEST(Browse, ConfigurationIsWrittenWhereItWouldBeWithoutBrowsing)
{
    struct Case {
        const char* text;
        const char* cwd;     // on the drive, or empty for a folder off it (C:\ then)
        const char* where;   // envtune.cfg on the drive
    };
    const Case cases[] = {
        {"started in a directory of C:", "WORK", "WORK/envtune.cfg"},
        {"started in C:\\_DAT itself", "_DAT", "_DAT/envtune.cfg"},
        {"started off the drive", "", "envtune.cfg"},
    };
    for (const Case& c : cases) {
        // The empty script is the run without browsing. The others take a file, walk through the
        // directories and cancel, and type a path from the root.
        for (const char* browse : {"", "A-r Tab Down Enter ", "A-r A-d Enter A-d Down Enter F9 ", "A-r \"\\\\x\" Enter "}) {
            Scratch s;
            MakeDataFiles(s);
            std::filesystem::create_directories(s.Drive("WORK"));
            std::filesystem::create_directories(s.Drive("_DAT/SUB"));
            const std::string cwd = *c.cwd ? s.Drive(c.cwd) : "";
            ProcessResult r = s.Run(std::string(browse) + "F10 F3", {}, cwd);
            EXPECT_EQ(r.status, 0) << c.text << " / " << browse << "\n" << r.err;
            EXPECT_NE(ReadBytes(s.Drive(c.where)), "") << c.text << " / " << browse;
            // Nowhere else: one configuration file on the drive.
            const std::string tree = Tree(s.Drive());
            // The first and the last match coincide when the name occurs once. They do so as well
            // when it is absent, so the check above is needed beside this one.
            EXPECT_EQ(tree.find("envtune.cfg"), tree.rfind("envtune.cfg")) << c.text << " / " << browse << "\n" << tree;
        }
    }
}

TEST(Browse, MissingDataDirectoryOpensOnTheCurrentOne)
{
    Scratch s;
    // Scratch comes with a _DAT directory, so it has to be removed for this case.
    std::filesystem::remove_all(s.Drive("_DAT"));
    std::filesystem::create_directories(s.Drive("WORK"));
    WriteBytes(s.Drive("WORK/HERE.NDB"), "x");
    WriteBytes(s.Drive("WORK/ZED.NDB"), "x");
    const std::string selector = s.Temp("selector.png"), back = s.Temp("back.png");
    // Tab and Enter take the first file of the list, HERE.NDB. The final Esc leaves the settings
    // dialog without saving.
    ProcessResult r = s.Run("A-r shot=" + selector + " Tab Enter shot=" + back + " Esc", {}, s.Drive("WORK"));
    EXPECT_EQ(r.status, 0) << r.err;
    Framebuffer screen;
    ASSERT_TRUE(LoadShot(selector, &screen));
    // The directory line keeps its label; the list shows C:\WORK's files.
    EXPECT_TRUE(FindText(screen, "Directory: "));
    EXPECT_FALSE(FindText(screen, "Directory: C"));
    EXPECT_TRUE(FindText(screen, "ZED.NDB"));
    ASSERT_TRUE(LoadShot(back, &screen));
    EXPECT_TRUE(FindText(screen, "C:\\WORK\\HERE.NDB", true));
}

TEST(Browse, SelectorOverTheSettingsDialogMatchesTheReviewedPicture)
{
    Scratch s;
    MakeDataFiles(s);
    const std::string shot = s.Temp("selector.png");
    // The first Esc closes the selector, the second the settings dialog.
    ProcessResult r = s.Run("A-r shot=" + shot + " Esc Esc");
    EXPECT_EQ(r.status, 0) << r.err;
    Framebuffer screen;
    ASSERT_TRUE(LoadShot(shot, &screen));
    EXPECT_TRUE(MatchesGolden(screen, "browse_selector"));
}

}  // namespace
