/*
 * Starts and shuts down graphics on machines of different profiles and checks the return value,
 * the screen mode and the globals machineType and ResidentStarted. Where a driver program is
 * needed, a shell script stands in for it: the machine's CGAGRAPH setting names the script, and
 * its log tells how often it ran. Two tests attach a recorder to the machine instead and compare
 * the calls it received. The globals outlive a test, so the fixture resets them first, and each
 * test prepares its machine before calling GraphicsInit.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "gfx/display.h"
#include "gfx/graph.h"
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"

namespace {

// A CGAGRAPH stand-in that counts its runs in a file and ends with the given status.
class FakeResident {
public:
    explicit FakeResident(int status)
    {
        // The process id keeps test processes that run side by side apart. Two objects alive in
        // one process would share the folder and its log.
        dir_ = std::filesystem::temp_directory_path() / ("envtune-cga-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        script_ = dir_ / "cgagraph";
        // The unnamed stream closes at the end of this statement, so the script is complete on
        // disk before anything runs it.
        std::ofstream(script_) << "#!/bin/sh\necho run >> '" << (dir_ / "runs").string() << "'\nexit " << status
                               << "\n";
        // A file made by ofstream has no execute permission, and the script could not be started
        // without it.
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    }
    // The log goes with the folder, so the next test counts from zero.
    ~FakeResident() { std::filesystem::remove_all(dir_); }
    std::string Path() const { return script_.string(); }
    int Runs() const
    {
        // Before the first run there is no log: the stream fails to open, the loop ends at once
        // and the count is 0.
        std::ifstream in(dir_ / "runs");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }

private:
    std::filesystem::path dir_, script_;
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGraphState();
        ResetDisplayState();
    }
    // The user's environment as the machine holds it: what the program's lookup reads.
    static void UseCgagraph(Machine& machine, const std::string& path)
    {
        machine.SetSettings(Settings(std::map<std::string, std::string>{{"CGAGRAPH", path}}));
    }
};

TEST_F(DisplayTest, PresentServiceNeedsNoResidentProgram)
{
    ScopedMachine machine(Profile::Lx100);
    FakeResident resident(0);
    UseCgagraph(*machine, resident.Path().c_str());
    ASSERT_EQ(GraphicsInit(1), 1);
    EXPECT_EQ(ResidentStarted, 0);
    EXPECT_EQ(machineType, 100);
    EXPECT_TRUE(machine->Screen().InGraphicsMode());
    GraphicsExit(1);
    EXPECT_FALSE(machine->Screen().InGraphicsMode());
    // CGAGRAPH names a working script here, so zero runs means it was passed over, not that it
    // failed.
    EXPECT_EQ(resident.Runs(), 0);
}

TEST_F(DisplayTest, StartUpSendsTheDefaultsInOrder)
{
    ScopedMachine machine;
    RecordingGraphics rec;
    machine->SetGraphics(&rec);
    ASSERT_EQ(GraphicsInit(1), 1);
    // 0A0B is 10 and 11 in hexadecimal, the two sizes in FONT_10X11.
    EXPECT_TRUE(rec.Equals({"FontLookup(0A0B)", "FontLookup(0A0B)", "SetMode(6)", "Color(1)", "Rule(0)",
                            "LineStyle(FFFF)", "FontLookup(0A0B)", "FontSelect(0A0B0008)", "Move(0,0)"}));
    EXPECT_EQ(graphState.Font, FONT_10X11);
}

TEST_F(DisplayTest, EnterZeroSwitchesNothing)
{
    ScopedMachine machine;
    RecordingGraphics rec;
    machine->SetGraphics(&rec);
    ASSERT_EQ(GraphicsInit(0), 1);
    EXPECT_EQ(rec.Find("SetMode("), -1) << rec.Joined();
    EXPECT_EQ(machineType, 100);
}

TEST_F(DisplayTest, AbsentServiceWithoutCgagraphFails)
{
    ScopedMachine machine(Profile::Desktop);
    EXPECT_EQ(GraphicsInit(1), 0);
    EXPECT_EQ(ResidentStarted, 0);
    EXPECT_EQ(machineType, 0);
    EXPECT_FALSE(machine->Screen().InGraphicsMode());
}

TEST_F(DisplayTest, UnstartableCgagraphStillCountsAsTried)
{
    ScopedMachine machine(Profile::Desktop);
    UseCgagraph(*machine, "/nonexistent/cgagraph");
    EXPECT_EQ(GraphicsInit(1), 0);
    // The flag records the attempt: it is 1 although no program could be started.
    EXPECT_EQ(ResidentStarted, 1);
}

TEST_F(DisplayTest, DesktopLoadsTheDriverAndRunsItAgainAtExit)
{
    ScopedMachine machine(Profile::Desktop);
    FakeResident resident(0);
    UseCgagraph(*machine, resident.Path().c_str());
    ASSERT_EQ(GraphicsInit(1), 1);
    EXPECT_EQ(ResidentStarted, 1);
    EXPECT_EQ(resident.Runs(), 1);
    EXPECT_EQ(machineType, 0);
    EXPECT_TRUE(machine->GraphicsLoaded());
    EXPECT_TRUE(machine->Screen().InGraphicsMode());
    GraphicsExit(1);
    // The log adds up over the test: one run from GraphicsInit and one from GraphicsExit.
    EXPECT_EQ(resident.Runs(), 2);
    EXPECT_FALSE(machine->GraphicsLoaded());
    EXPECT_FALSE(machine->Screen().InGraphicsMode());
}

TEST_F(DisplayTest, ResidentProgramThatFailsLeavesTheServiceAbsent)
{
    ScopedMachine machine(Profile::Desktop);
    FakeResident resident(1);
    UseCgagraph(*machine, resident.Path().c_str());
    EXPECT_EQ(GraphicsInit(1), 0);
    EXPECT_EQ(ResidentStarted, 1);
    // The script did run, so the failure above comes from its exit status of 1.
    EXPECT_EQ(resident.Runs(), 1);
}

TEST(MachineType, ByProfile)
{
    struct Case {
        Profile profile;
        int16_t want;
    };
    const Case cases[] = {{Profile::Lx95, 95}, {Profile::Lx100, 100}, {Profile::Lx200, 200}, {Profile::Desktop, 0}};
    for (const Case& c : cases) {
        // Each profile gets a machine of its own, gone before the next one is made.
        ScopedMachine machine(c.profile);
        EXPECT_EQ(MachineType(), c.want) << "profile " << static_cast<int>(c.profile);
    }
}

}  // namespace
