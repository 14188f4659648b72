// A drive that is not ready raises a critical error through the current interrupt 24h handler.
#include <sys/stat.h>

#include <filesystem>

#include "machine/dos_fixture.h"
#include "machine/settings/exit_status.h"

namespace {

// The two arguments of one handler call, kept so that a test can check both their values and how
// often the handler ran.
struct Call {
    uint8_t ah;
    uint16_t code;
};
std::vector<Call> calls;
// The handler is a plain function with no context argument, so its answer and its record are at
// file scope. SetUp puts them back before each test.
uint8_t answer = CRIT_FAIL;
std::string insertMediaAt;   // a Retry handler "inserts the disk" by making the folder

// With insertMediaAt set, the handler makes the folder and returns Retry without looking at
// answer; otherwise it returns answer.
uint8_t Recorder(uint8_t ah, uint16_t code)
{
    calls.push_back({ah, code});
    if (!insertMediaAt.empty()) {
        std::filesystem::create_directories(insertMediaAt);
        return CRIT_RETRY;
    }
    return answer;
}

class DosCritTest : public DosTest {
protected:
    void SetUp() override
    {
        calls.clear();
        answer = CRIT_FAIL;
        insertMediaAt.clear();
        // The folder is not made, so A: is mapped but not ready until a handler creates it.
        dos().MapDrive('A', drive.Outside() + "/nomedia", true);
    }
};

TEST_F(DosCritTest, TheDefaultHandlerPromptsOnStandardErrorAndFails)
{
    struct Case {
        const char* text;
        // Each lambda returns the DOS error of its call. DosFopen returns a pointer instead, so
        // the create case turns a null into DosGetLastError.
        int16_t (*call)();
        const char* prompt;
    };
    const Case cases[] = {
        {"attributes", [] { uint16_t a; return DosGetAttributes("a:\\", &a); }, "Not ready reading drive A\nAbort, Retry, Fail?\n"},
        {"change dir", [] { return DosChangeDir("a:\\x"); }, "Not ready reading drive A\nAbort, Retry, Fail?\n"},
        {"find", [] { DosFindData f; return DosFindFirst("a:*.*", 0, &f); }, "Not ready reading drive A\nAbort, Retry, Fail?\n"},
        {"create", [] { return static_cast<int16_t>(DosFopen("a:\\x.txt", "w") ? 0 : DosGetLastError()); },
         "Not ready writing drive A\nAbort, Retry, Fail?\n"},
    };
    // Standard error is captured for each case separately, so a prompt printed twice for one call
    // would fail the comparison.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(), DOSERR_FAIL_ON_INT24) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.prompt) << c.text;
    }
}

TEST_F(DosCritTest, CallsNotTouchingTheDiskRaiseNothing)
{
    DosSetCritErrVector(Recorder);
    char buf[64];
    // DosSelectDrive counts A: as 0, while DosGetCurrentDir counts it as 1 and keeps 0 for the
    // current drive.
    DosSelectDrive(0);
    EXPECT_EQ(DosGetCurrentDrive(), 0);
    EXPECT_EQ(DosGetCurrentDir(1, buf), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(calls.empty());
}

TEST_F(DosCritTest, TheHandlerGetsTheAllowedAnswersAndIsObeyed)
{
    DosSetCritErrVector(Recorder);
    // Starts as FFFFh so that the 0 expected after Ignore must have been written by the call.
    uint16_t attr = 0xFFFF;
    EXPECT_EQ(DosGetAttributes("a:\\x", &attr), DOSERR_FAIL_ON_INT24);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ah, CRIT_AH_RETRY | CRIT_AH_FAIL);
    EXPECT_EQ(calls[0].code, CRIT_DRIVE_NOT_READY);

    // Ignore is not offered here: DOS takes it as Fail.
    answer = CRIT_IGNORE;
    EXPECT_EQ(DosGetAttributes("a:\\x", &attr), DOSERR_FAIL_ON_INT24);

    // A DOS that offers Ignore carries on as on an empty drive.
    dos().SetCritErrAnswers(CRIT_AH_RETRY | CRIT_AH_IGNORE);
    EXPECT_EQ(DosGetAttributes("a:\\x", &attr), 0);
    EXPECT_EQ(attr, 0);
    EXPECT_EQ(DosChangeDir("a:\\x"), 0);
    DosFindData find;
    EXPECT_EQ(DosFindFirst("a:\\*.*", DOSATTR_DIRECTORY, &find), DOSERR_NO_MORE_FILES);
    EXPECT_EQ(DosFopen("a:\\x.txt", "r"), nullptr);
    // Carrying on after Ignore must not create the missing folder on the host.
    EXPECT_FALSE(std::filesystem::exists(drive.Outside() + "/nomedia"));
}

TEST_F(DosCritTest, RetryTriesAgainOnceTheMediaIsThere)
{
    // The first try finds no folder, the handler makes it and answers Retry, and the second try
    // succeeds. One recorded call shows that the retry raised no further error.
    insertMediaAt = drive.Outside() + "/nomedia";
    DosSetCritErrVector(Recorder);
    uint16_t attr = 0;
    EXPECT_EQ(DosGetAttributes("a:\\", &attr), 0);
    EXPECT_EQ(attr, DOSATTR_DIRECTORY);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DosCritTest, AFolderThatIsAFileIsNotReady)
{
    // Something exists at this path, but it is a file, so the check must ask for a folder and not
    // merely for existence.
    dos().MapDrive('B', drive.Outside() + "/SECRET.TXT");
    DosSetCritErrVector(Recorder);
    uint16_t attr;
    EXPECT_EQ(DosGetAttributes("b:\\", &attr), DOSERR_FAIL_ON_INT24);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(DosCritTest, FailNotOfferedMeansAbort)
{
    dos().SetCritErrAnswers(CRIT_AH_RETRY | CRIT_AH_IGNORE);
    DosSetCritErrVector(Recorder);
    answer = CRIT_FAIL;
    // The exit happens in a child process, which starts with the answers and handler set above.
    // The empty pattern accepts whatever is printed on standard error.
    EXPECT_EXIT(
        {
            uint16_t attr;
            DosGetAttributes("a:\\", &attr);
        },
        testing::ExitedWithCode(StatusCode(ExitStatus::CriticalAbort)), "");
}

}  // namespace
