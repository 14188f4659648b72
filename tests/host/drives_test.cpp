// The drive map as the host's policy: a setting that cannot be used stops the machine before
// the program starts, naming the setting as it was given.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "host/drives.h"
#include "machine/dos_fixture.h"

namespace {

using DrivesPolicyTest = DosTest;
using Vars = std::map<std::string, std::string>;

// The user's environment says one thing, the option another: the option's value is used and named.
Settings FromOption(const std::string& value)
{
    Settings settings(Vars{{"ENVTUNE_DRIVES", "C=/nowhere"}});
    settings.SetOption("ENVTUNE_DRIVES", value, "--drive");
    return settings;
}

TEST_F(DrivesPolicyTest, AMalformedSettingStopsTheMachineWithStatusTwo)
{
    EXPECT_EXIT(
        {
            ConfigureDrivesOrExit(dos(), Settings(Vars{{"ENVTUNE_DRIVES", "C"}}));
        },
        testing::ExitedWithCode(2), "^envtune: ENVTUNE_DRIVES: malformed entry \"C\" \\(want LETTER=/host/folder\\)\n$");
}

TEST_F(DrivesPolicyTest, AMissingCStopsTheMachineAndAMissingCardIsNamedOnce)
{
    // Windows runs a death test's statement in a new process, with a scratch folder of its own:
    // the lines are matched up to that folder's name, either separator after it.
    std::string gone = drive.Outside() + "/gone";
    EXPECT_EXIT(
        {
            ConfigureDrivesOrExit(dos(), Settings(Vars{{"ENVTUNE_DRIVES", "C=" + gone}}));
        },
        testing::ExitedWithCode(2), "^envtune: drive C: folder .*.outside.gone does not exist\n$");
    EXPECT_EXIT(
        {
            ConfigureDrivesOrExit(dos(), FromOption("C=" + drive.Root() + ",B=" + gone));
            std::fputs("started\n", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^envtune: drive B: folder .*.outside.gone does not exist; the drive is not ready\nstarted\n$");
    EXPECT_EXIT(
        {
            ConfigureDrivesOrExit(dos(), FromOption("C"));
        },
        testing::ExitedWithCode(2), "^envtune: --drive: malformed entry \"C\" \\(want LETTER=/host/folder\\)\n$");
}

}  // namespace
