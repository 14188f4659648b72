// Accepting, declining and cancelling the settings dialog, and how typed and remembered values
// reach NOTE.ENV and envtune.cfg.
#include <filesystem>
#include <string>

#include "e2e/e2e.h"

namespace {

// The text comes by value, so the caller's string stays as it was. Just the first occurrence is
// exchanged, and a text without it comes back unchanged instead of making std::string::replace
// throw.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(Save, EveryWayOfAcceptingAsksAndYesWritesTheDefaults)
{
    struct Case {
        const char* text;
        const char* toQuestion;   // keys in the settings dialog
        const char* yes;          // keys in "Save settings ?"
    };
    const Case cases[] = {
        {"F10, then F3", "F10", "F3"},
        {"F10, then Enter on the default Yes", "F10", "Enter"},
        {"F10, then the hotkey Y", "F10", "\"y\""},
        {"F10, then F10 in the question", "F10", "F10"},
        {"Enter in Page Length", "Enter", "F3"},
        {"Enter in Termination String", "A-e Enter", "F3"},
        {"Enter in Last File", "A-l Enter", "F3"},
        {"Enter on OK", "Tab Tab Tab Tab Tab Enter", "F3"},
        {"Space on OK", "Tab Tab Tab Tab Tab Space", "F3"},
        {"Enter after moving back with Shift-Tab", "S-Tab S-Tab S-Tab S-Tab Enter", "Enter"},
    };
    for (const Case& c : cases) {
        Scratch s;
        std::string shot = s.Temp("question.png");
        // The picture is taken between the two groups of keys, so it catches the screen while the
        // question still waits for its answer.
        ProcessResult r = s.Run(std::string(c.toQuestion) + " shot=" + shot + " " + c.yes);
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        EXPECT_EQ(r.err, SavedLines(s)) << c.text;
        Framebuffer screen;
        ASSERT_TRUE(LoadShot(shot, &screen)) << c.text;
        EXPECT_TRUE(FindText(screen, "Save settings ?", true)) << c.text;
        EXPECT_EQ(NoteEnvOf(s), DefaultNoteEnv()) << c.text;
        EXPECT_EQ(ReadBytes(s.Drive("envtune.cfg")), DefaultConfig()) << c.text;
    }
}

TEST(Save, AnsweringNoOrCancellingLeavesEveryFileAsItWas)
{
    struct Case {
        const char* text;
        const char* keys;
    };
    const Case cases[] = {
        {"No by F6", "F10 F6"},
        {"No by Esc in the question", "F10 Esc"},
        {"No by F9 in the question", "F10 F9"},
        {"No by its hotkey", "F10 \"N\""},
        {"No by Tab and Enter", "F10 Tab Enter"},
        {"No after Enter in a field", "Enter F6"},
        {"Esc in the dialog", "Esc"},
        {"F9 in the dialog", "F9"},
        {"F9 in the dialog after typing", "\"99\" F9"},
        {"Enter on Cancel", "Tab Tab Tab Tab Tab Tab Enter"},
        {"Space on Cancel", "Tab Tab Tab Tab Tab Tab Space"},
        {"a first Esc only undoes the typing, the second cancels", "\"99\" Esc Esc"},
    };
    for (const Case& c : cases) {
        // Without files, a refused save must create nothing. With files, it must leave their old
        // bytes alone, and these differ from what a save would write, so a silent rewrite would
        // show.
        for (bool existing : {false, true}) {
            Scratch s;
            if (existing) {
                WriteBytes(s.Drive("_DAT/NOTE.ENV"), "an older NOTE.ENV");
                WriteBytes(s.Drive("envtune.cfg"), "[Settings]\r\nPageLength=50\r\n");
            }
            // Tree gives names together with contents, as name=bytes lines, so comparing it before
            // and after the run finds a new, renamed or altered file.
            std::string before = Tree(s.Drive());
            ProcessResult r = s.Run(c.keys);
            EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
            EXPECT_EQ(r.err, "") << c.text;
            EXPECT_EQ(Tree(s.Drive()), before) << c.text << (existing ? ", with files" : ", without files");
            }
    }
}

TEST(Save, TypedValuesTravelToTheRecordAndTheConfiguration)
{
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    const std::string long75(75, 'p');
    struct Case {
        const char* text;
        std::string keys;       // before F10 F3
        // Offsets follow the record's layout: 80 bytes for the last file, three 2-byte numbers at
        // 80, 82 and 84, then two 41-byte strings at 86 and 127, which makes 127 + 41 = 168 bytes
        // in all.
        size_t offset;          // where the field lies in the record
        std::string bytes;      // the field as written
        std::string line;       // its line in envtune.cfg
    };
    // The text limits leave one byte of the field behind the text: 40 of 41 for the init string,
    // 79 of 80 for the last file. In the last case 75 + 7 = 82 characters are typed and 75 + 4 =
    // 79 are kept.
    const Case cases[] = {
        {"page length -5", "\"-5\"", 80, Int16(-5), "PageLength=-5"},
        {"page length without digits", "\"abc\"", 80, Int16(0), "PageLength=0"},
        {"page length with a plus sign", "\"+8\"", 80, Int16(8), "PageLength=8"},
        {"page length cut to three characters", "\"12345\"", 80, Int16(123), "PageLength=123"},
        {"page length after leading blanks", "\"  7\"", 80, Int16(7), "PageLength=7"},
        {"a first Esc brings the old page length back", "\"77\" Esc", 80, Int16(60), "PageLength=60"},
        {"top margin up to the first letter", "Tab \"12x\"", 82, Int16(12), "TopMargin=12"},
        {"bottom margin by its hotkey", "A-b \"-99\"", 84, Int16(-99), "BottomMargin=-99"},
        {"40-character init string", "A-i \"" + forty + "\"", 86, forty + std::string(1, '\0'),
         "InitString=" + forty},
        {"init string cut to 40 characters", "A-i \"" + forty + "XYZ\"", 86, forty + std::string(1, '\0'),
         "InitString=" + forty},
        {"init string kept as typed, backslashes and all", "A-i \"\\\\033E\"", 86, Field("\\033E", 41),
         "InitString=\\033E"},
        {"termination string", "A-e \"\\\\027E\"", 127, Field("\\027E", 41), "TermString=\\027E"},
        {"last file", "A-l \"d:\\\\work.ndb\"", 0, Field("d:\\work.ndb", 80), "LastFile=d:\\work.ndb"},
        {"last file of 75 characters", "A-l \"" + long75 + "\"", 0, Field(long75, 80), "LastFile=" + long75},
        {"last file cut to 79 characters, the record's room", "A-l \"" + long75 + "abcdefg\"", 0,
         Field(long75 + "abcd", 80), "LastFile=" + long75 + "abcd"},
    };
    for (const Case& c : cases) {
        Scratch s;
        ProcessResult r = s.Run(c.keys + " F10 F3");
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        // The replacement is as long as the part it covers, so the fields behind it keep their
        // offsets, and comparing the whole record also shows that typing in one field changed no
        // other.
        std::string want = DefaultNoteEnv().replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_EQ(NoteEnvOf(s), want) << c.text;
        std::string key = c.line.substr(0, c.line.find('=') + 1);
        std::string def = DefaultConfig();
        size_t at = def.find(key);
        // The exchange stops before the line's CR LF, so the line end stays. The key has to be
        // present in the default configuration, since a failed search would make replace throw.
        std::string wantCfg = def.replace(at, def.find("\r\n", at) - at, c.line);
        EXPECT_EQ(ReadBytes(s.Drive("envtune.cfg")), wantCfg) << c.text;
    }
}

TEST(Save, RememberedValuesFillTheDialogAndAreWrittenBack)
{
    Scratch s;
    // Started off the drives, the program is C:\ENVTUNE.EXE and reads C:\ENVTUNE.CFG, which is
    // also the envtune.cfg of the current directory C:\.
    WriteBytes(s.Drive("ENVTUNE.CFG"),
               "[Settings]\r\n"
               "TermString=\\033E\r\n"
               "PageLength=1234\r\n"
               "LastFile=a:\\notes\\x.ndb\r\n"
               "TopMargin=-9\r\n"
               "BottomMargin=abc\r\n"
               "InitString = '\\033(s  3B' \r\n");
    std::string shot = s.Temp("loaded.png");
    ProcessResult r = s.Run("Tab shot=" + shot + " F10 F3");
    ASSERT_EQ(r.status, 0) << r.err;

    // Page Length keeps three characters of 1234; without the focus it shows no selection.
    Framebuffer screen;
    ASSERT_TRUE(LoadShot(shot, &screen));
    // The blank after 123 is part of the check: it covers the place where the 4 of 1234 would
    // stand.
    EXPECT_TRUE(TextAt(screen, 294, 35, "123 "));
    EXPECT_TRUE(TextAt(screen, 181, 159, "a:\\notes\\x.ndb "));

    // The record has its own fixed order, whatever order the file's lines have. The value abc has
    // no digits and becomes 0; the quotes and the blanks around them are dropped, while the two
    // blanks inside the init string survive.
    EXPECT_EQ(NoteEnvOf(s), Field("a:\\notes\\x.ndb", 80) + Int16(123) + Int16(-9) + Int16(0) +
                                    Field("\\033(s  3B", 41) + Field("\\033E", 41));
    EXPECT_EQ(FindCaseless(s.Drive(), "envtune.cfg"), s.Drive("ENVTUNE.CFG")) << "one file, in its old spelling";
    // The lines come back in the order in which they were read, with the values as the dialog held
    // them: 1234 is saved as 123 and abc as 0.
    EXPECT_EQ(ReadBytes(s.Drive("ENVTUNE.CFG")),
              "[Settings]\r\n"
              "TermString=\\033E\r\n"
              "PageLength=123\r\n"
              "LastFile=a:\\notes\\x.ndb\r\n"
              "TopMargin=-9\r\n"
              "BottomMargin=0\r\n"
              "InitString=\\033(s  3B\r\n");
}

TEST(Save, AnotherConfigurationKeepsItsLinesAndGetsASettingsSection)
{
    Scratch s;
    // No comment syntax, sections by exact name: the lower-case [settings] is another section.
    WriteBytes(s.Drive("envtune.cfg"),
               "; Envtune's settings\r\n"
               "\r\n"
               "[Printer]\r\n"
               "  Port = 'LPT1'  \r\n"
               "Baud=9600\n"
               "\r\n"
               "[settings]\r\n"
               "PageLength=70\r\n"
               "; keep me\r\n"
               "[Other]\r\n"
               "x = y=z");
    ProcessResult r = s.Run("F10 F3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(NoteEnvOf(s), DefaultNoteEnv()) << "the lower-case section gives no values";
    // Lines of foreign sections keep their order but are rewritten in one form: the quotes and the
    // blanks around key and value go, a bare LF becomes CR LF, and the last line gains an end. The
    // split is at the first equals sign, so x = y=z gives x and y=z. The new section follows at
    // the end.
    EXPECT_EQ(ReadBytes(s.Drive("envtune.cfg")),
              "; Envtune's settings\r\n"
              "\r\n"
              "[Printer]\r\n"
              "Port=LPT1\r\n"
              "Baud=9600\r\n"
              "\r\n"
              "[settings]\r\n"
              "PageLength=70\r\n"
              "; keep me\r\n"
              "[Other]\r\n"
              "x=y=z\r\n" +
                  DefaultConfig());
}

TEST(Save, ExistingNoteEnvOfAnySizeIsReplacedByTheRecord)
{
    struct Case {
        const char* text;
        std::string old;
    };
    // Old contents longer than the record would leave a tail if the file were overwritten without
    // being cut, and 168 other bytes would pass a check of the size alone.
    const Case cases[] = {
        {"empty", ""},
        {"shorter", "short"},
        {"exactly 168 other bytes", std::string(168, '\xAA')},
        {"longer", std::string(5000, 'x')},
    };
    for (const Case& c : cases) {
        Scratch s;
        WriteBytes(s.Drive("_DAT/note.env"), c.old);
        ProcessResult r = s.Run("F10 F3");
        EXPECT_EQ(r.status, 0) << c.text << "\n" << r.err;
        EXPECT_EQ(ReadBytes(s.Drive("_DAT/note.env")), DefaultNoteEnv()) << c.text;
        // The listing must hold a single entry, so the save has to find the existing lower-case
        // file and not put a second one with another spelling beside it.
        EXPECT_EQ(Tree(s.Drive("_DAT")), "note.env=" + DefaultNoteEnv() + "\n") << c.text << ": one file";
    }
}

TEST(Save, ConfigurationGoesToTheCurrentDirectoryButIsReadBesideTheProgram)
{
    Scratch s;
    // The host working directory on the drive is DOS's current directory C:\WORK.
    WriteBytes(s.Drive("ENVTUNE.CFG"), "[Settings]\r\nPageLength=42\r\n");
    std::filesystem::create_directories(s.Drive("work"));
    // The third argument starts the program in work, which makes that directory the place of
    // saving, while the settings are read from the file one level up.
    ProcessResult r = s.Run("F10 F3", {}, s.Drive("work"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(s.Drive("ENVTUNE.CFG")), "[Settings]\r\nPageLength=42\r\n");
    // The inner call takes the default page length line out, and the outer one puts 42 directly
    // below the header: the key that was read comes first, and the settings the file lacked follow
    // it.
    EXPECT_EQ(ReadBytes(s.Drive("work/envtune.cfg")),
              Replace(Replace(DefaultConfig(), "PageLength=60\r\n", ""), "[Settings]\r\n",
                      "[Settings]\r\nPageLength=42\r\n"));
    EXPECT_EQ(NoteEnvOf(s), DefaultNoteEnv().replace(80, 2, Int16(42)));
}

}  // namespace
