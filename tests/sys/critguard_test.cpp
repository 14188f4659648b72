// The critical-error guard over the machine's interrupt 24h vector.
#include "sys/critguard.h"

#include <gtest/gtest.h>

#include "machine/dos_calls.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace {

// Both handlers give the same answer; the tests tell them apart by address alone.
uint8_t ShellHandler(uint8_t, uint16_t) { return CRIT_FAIL; }
uint8_t OtherHandler(uint8_t, uint16_t) { return CRIT_FAIL; }

class CritGuardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A known handler in the vector lets each test recognise what the guard saved and put
        // back.
        DosSetCritErrVector(ShellHandler);
        machine->DosDrives().MapDrive('A', drive.Outside() + "/nomedia", true);
    }
    // Takes the guard out while the machine still exists, as members are destroyed only after
    // TearDown, so no saved handler is carried into the next test.
    void TearDown() override { CritErrGuard(0); }

    ScopedMachine machine;
    TempDrive drive;
};

TEST_F(CritGuardTest, InstallingTwiceThenRemovingOnceRestoresTheFirstSavedHandler)
{
    EXPECT_EQ(CritErrGuard(1), 0);
    EXPECT_EQ(DosGetCritErrVector(), CritErrHandler);
    // Changing the vector between the two installations makes a second save visible: had it
    // overwritten the first, removal would bring back OtherHandler.
    DosSetCritErrVector(OtherHandler);
    EXPECT_EQ(CritErrGuard(1), 0);
    EXPECT_EQ(CritErrGuard(0), 0);
    EXPECT_EQ(DosGetCritErrVector(), ShellHandler);
    // After removal the next installation saves anew.
    DosSetCritErrVector(OtherHandler);
    CritErrGuard(1);
    CritErrGuard(0);
    EXPECT_EQ(DosGetCritErrVector(), OtherHandler);
}

TEST_F(CritGuardTest, RemovingWithNothingSavedChangesNothing)
{
    EXPECT_EQ(CritErrGuard(0), 0);
    EXPECT_EQ(DosGetCritErrVector(), ShellHandler);
}

// A mode other than 0 or 1 returns 1 and leaves the vector alone. The first such call saves
// ShellHandler; the call with -1, made while OtherHandler is in place, must not replace it.
TEST_F(CritGuardTest, OtherModesOnlySaveTheCurrentHandler)
{
    EXPECT_EQ(CritErrGuard(2), 1);
    EXPECT_EQ(DosGetCritErrVector(), ShellHandler);
    DosSetCritErrVector(OtherHandler);
    EXPECT_EQ(CritErrGuard(-1), 1);
    // What mode 2 saved is what removal puts back.
    CritErrGuard(1);
    CritErrGuard(0);
    EXPECT_EQ(DosGetCritErrVector(), ShellHandler);
}

// Calls the handler directly, without a failing DOS call. Fail wins whenever its bit is set,
// whatever else is allowed; with no bits at all the answer is still Ignore.
TEST_F(CritGuardTest, TheHandlerFailsWhenFailIsAllowedElseIgnores)
{
    struct Case {
        uint8_t ah;
        uint8_t want;
    };
    const Case cases[] = {
        {CRIT_AH_FAIL, CRIT_FAIL},
        {CRIT_AH_RETRY | CRIT_AH_FAIL, CRIT_FAIL},
        {CRIT_AH_RETRY | CRIT_AH_IGNORE | CRIT_AH_FAIL | CRIT_AH_WRITE, CRIT_FAIL},
        {CRIT_AH_RETRY | CRIT_AH_IGNORE, CRIT_IGNORE},
        {CRIT_AH_IGNORE, CRIT_IGNORE},
        {0x00, CRIT_IGNORE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CritErrHandler(c.ah, CRIT_DRIVE_NOT_READY), c.want) << "AH " << int(c.ah);
}

TEST_F(CritGuardTest, AFailingCallUnderTheGuardFailsOrCarriesOnWithoutAPrompt)
{
    // The default handler is the one that prints the prompt, so empty standard error in the
    // guarded cases shows that the guard's handler answered in its place.
    DosSetCritErrVector(DosDefaultCritErrHandler);
    struct Case {
        const char* text;
        uint8_t answers;
        bool guarded;
        int16_t want;
        const char* prompt;
    };
    const Case cases[] = {
        {"guarded, Fail allowed", CRIT_DEFAULT_ANSWERS, true, DOSERR_FAIL_ON_INT24, ""},
        {"guarded, only Ignore", CRIT_AH_IGNORE, true, 0, ""},
        {"unguarded", CRIT_DEFAULT_ANSWERS, false, DOSERR_FAIL_ON_INT24,
         "Not ready reading drive A\nAbort, Retry, Fail?\n"},
    };
    // Each case must leave the default handler in the vector, since the next one starts from it.
    for (const Case& c : cases) {
        machine->DosDrives().SetCritErrAnswers(c.answers);
        if (c.guarded)
            CritErrGuard(1);
        testing::internal::CaptureStderr();
        uint16_t attr = 0xFFFF;
        EXPECT_EQ(DosGetAttributes("A:\\", &attr), c.want) << c.text;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.prompt) << c.text;
        // Also runs in the unguarded case, where nothing is saved and removal changes nothing.
        CritErrGuard(0);
        EXPECT_EQ(DosGetCritErrVector(), DosDefaultCritErrHandler) << c.text;
    }
}

}  // namespace
