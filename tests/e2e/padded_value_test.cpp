// A printer string with blanks at its ends, or in quotes of its own, survives being remembered:
// it is saved so that the next run reads back exactly what was typed. A line longer than the
// store reads survives too, as one line, and sets nothing with its tail.
#include "e2e/e2e.h"

namespace {

TEST(PaddedValues, SurviveSaveAndTheNextRun)
{
    struct Case {
        const char* text;
        const char* typed;      // key script text for the initialisation string
        std::string value;      // what NOTE.ENV must hold
        std::string saved;      // the line envtune.cfg must hold
    };
    const Case cases[] = {
        {"leading and trailing blanks", "\"  padded  \"", "  padded  ", "InitString='  padded  '\r\n"},
        {"enclosing quotes of its own", "\"'q'\"", "'q'", "InitString=''q''\r\n"},
        {"plain text stays bare", "\"\\\\033E\"", "\\033E", "InitString=\\033E\r\n"},
    };
    for (const Case& c : cases) {
        Scratch s;
        ProcessResult r = s.Run(std::string("A-i ") + c.typed + " F10 F3");
        ASSERT_EQ(r.status, 0) << c.text << ": " << r.err;
        EXPECT_EQ(NoteEnvOf(s).substr(86, 41), Field(c.value, 41)) << c.text;
        std::string cfg = ReadBytes(s.Drive("envtune.cfg"));
        EXPECT_NE(cfg.find(c.saved), std::string::npos) << c.text << ":\n" << cfg;

        // The next run starts from the remembered value and saves it unchanged.
        r = s.Run("F10 F3");
        ASSERT_EQ(r.status, 0) << c.text << ": " << r.err;
        EXPECT_EQ(NoteEnvOf(s).substr(86, 41), Field(c.value, 41)) << c.text << ", second run";
        EXPECT_EQ(ReadBytes(s.Drive("envtune.cfg")), cfg) << c.text << ", second run";
    }
}

TEST(LongConfigLine, SetsNothingWithItsTailAndIsSavedAsOneLine)
{
    Scratch s;
    const std::string comment = "; " + std::string(253, 'x') + "PageLength=77";
    const std::string cfg = "[Settings]\r\n" + comment + "\r\nPageLength=50\r\n";
    WriteBytes(s.Drive("envtune.cfg"), cfg);
    ProcessResult r = s.Run("F10 F3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(NoteEnvOf(s).substr(80, 2), Int16(50));
    const std::string saved = ReadBytes(s.Drive("envtune.cfg"));
    EXPECT_EQ(saved.substr(0, cfg.size()), cfg) << saved;
}

}  // namespace
