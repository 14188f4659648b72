// Reviewed screens of message boxes: the picture while the box waits for its first key.
#include <cstring>

#include "msgbox_fixture.h"
#include "support/golden.h"

namespace {

class MsgBoxGolden : public MsgBoxTest {
protected:
    Framebuffer FirstShot()
    {
        Framebuffer shot;
        if (!script.shots.empty())
            std::memcpy(shot.MutableBits(), script.shots[0].data(), script.shots[0].size());
        return shot;
    }
};

TEST_F(MsgBoxGolden, SaveSettingsQuestion)
{
    Script({KEY_ESC});
    AskYesNo("Save settings ?");
    EXPECT_TRUE(MatchesGolden(FirstShot(), "msgbox_save_settings"));
}

TEST_F(MsgBoxGolden, BoxWithAnInputField)
{
    Script({KEY_ESC});
    char value[64];
    MessageBox("Rename", "Give the file a new name.|&Name:|%s", value, "&OK|&Cancel [F9]", "NOTES.NDB");
    EXPECT_TRUE(MatchesGolden(FirstShot(), "msgbox_input_field"));
}

}  // namespace
