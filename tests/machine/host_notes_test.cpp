#include "machine/notes/host_notes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Notes are process-wide and other tests in this program leave some behind.
class HostNotes : public testing::Test {
protected:
    void SetUp() override { TakeHostNotes(); }
};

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
        EXPECT_EQ(Flushed(false), "") << "a flush forgets what it wrote";
    }
}

TEST_F(HostNotes, TakeHandsThemToTestsAndForgetsThem)
{
    HostNote(NoteKind::Warning, "one");
    HostNote(NoteKind::Info, "two");
    EXPECT_EQ(TakeHostNotes(), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(TakeHostNotes().empty());
}

}  // namespace
