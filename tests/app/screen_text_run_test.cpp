// What the screen's text says while the settings editor runs: the focused place as a screen
// reader hears it, and the question when it comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "frontend/pc_keys.h"
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace {

// Before each key the program waits for, the focus and the lines as they stand.
class ReadingKeys final : public KeySource {
public:
    ReadingKeys(Machine& machine, std::vector<uint16_t> keys) : machine_(machine), keys_(std::move(keys))
    {
        machine_.Keys().SetSource(this);
        machine_.Screen().KeepText(true);
    }
    ~ReadingKeys() override { machine_.Keys().SetSource(nullptr); }
    void WaitKey() override
    {
        const ScreenText& text = machine_.Screen().TextShadow();
        focus.push_back(text.Focus());
        std::string all;
        for (const std::string& line : text.Lines())
            all += line + "\n";
        lines.push_back(all);
        if (next_ < keys_.size())
            machine_.Keys().Push(keys_[next_++]);
        else
            ADD_FAILURE() << "the program waited for a key past the last one";
    }
    std::vector<std::string> focus, lines;

private:
    Machine& machine_;
    std::vector<uint16_t> keys_;
    size_t next_ = 0;
};

TEST(ScreenTextRun, TheFocusAndTheQuestionAsTheProgramDrawsThem)
{
    ScopedMachine machine;
    TempDrive drive;
    ReadingKeys keys(*machine, {pckeys::kTab, pckeys::FunctionKey(10), pckeys::kTab, pckeys::FunctionKey(6)});
    char argument0[] = "C:\\ENVTUNE.EXE";
    char* argv[] = {argument0, nullptr};
    ProgramMain(1, argv);
    const std::vector<std::string> want = {"Page Length 60", "Top Margin 3", "Yes", "No"};
    EXPECT_EQ(keys.focus, want);
    ASSERT_EQ(keys.lines.size(), 4u);
    EXPECT_NE(keys.lines[0].find("Page Length 60"), std::string::npos) << keys.lines[0];
    EXPECT_NE(keys.lines[0].find("Last File c:\\_dat\\notes.ndb Browse"), std::string::npos) << keys.lines[0];
    EXPECT_EQ(keys.lines[0].find("Save settings ?"), std::string::npos) << keys.lines[0];
    EXPECT_NE(keys.lines[2].find("Save settings ?"), std::string::npos) << keys.lines[2];
}

// The file selector's field, its lists' selected rows and its button, and the dialog's text
// whole again once the selector's window is gone, its title too, which the window's edge ran
// through.
TEST(ScreenTextRun, TheFileSelectorsPlacesAndTheDialogBack)
{
    ScopedMachine machine;
    TempDrive drive;
    drive.Write("_DAT/NOTES.NDB", "x");
    drive.Write("_DAT/OTHER.NDB", "x");
    ReadingKeys keys(*machine, {pckeys::AltKey('r'), pckeys::kTab, pckeys::kDown, pckeys::kTab, pckeys::kTab,
                                pckeys::kEsc, pckeys::kEsc});
    char argument0[] = "C:\\ENVTUNE.EXE";
    char* argv[] = {argument0, nullptr};
    ProgramMain(1, argv);
    const std::vector<std::string> want = {"Page Length 60", "Note File : *.ndb", "NOTES.NDB", "OTHER.NDB", "..",
                                           "SET", "Last File c:\\_dat\\notes.ndb"};
    EXPECT_EQ(keys.focus, want);
    ASSERT_EQ(keys.lines.size(), want.size());
    EXPECT_EQ(keys.lines.back(), keys.lines.front()) << "after Browse the dialog reads as at start";
    EXPECT_NE(keys.lines[1].find("Directory: C:\\_DAT"), std::string::npos) << keys.lines[1];
}

}  // namespace
