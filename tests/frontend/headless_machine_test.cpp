// The headless front end made for a machine.
#include <memory>
#include <string>

#include "frontend/headless/headless.h"
#include "support/machine_fixture.h"

namespace {

// Builds a headless front end from a key script and checks that it installs itself as the
// keyboard's source, hands its codes to ReadKey and withdraws when destroyed.
TEST(HeadlessMachine, MakesAKeySourceForTheMachinesKeyboard)
{
    ScopedMachine machine;
    std::string error;
    std::unique_ptr<KeySource> frontend = MakeHeadlessFrontend(*machine, "F10 F3", &error);
    ASSERT_TRUE(frontend) << error;
    EXPECT_EQ(machine->Keys().Source(), frontend.get());
    EXPECT_EQ(machine->Keys().ReadKey(), 0x4400);
    EXPECT_EQ(machine->Keys().ReadKey(), 0x3D00);
    frontend.reset();
    EXPECT_EQ(machine->Keys().Source(), nullptr) << "a destroyed front end leaves no dangling source";
}

TEST(HeadlessMachine, ABadTokenIsNamedBeforeAnyKey)
{
    ScopedMachine machine;
    std::string error;
    // F10 is valid, yet no front end comes back: one bad token refuses the whole script.
    EXPECT_FALSE(MakeHeadlessFrontend(*machine, "F10 Frobnicate", &error));
    EXPECT_EQ(error, "unknown key script token 'Frobnicate'");
}

}  // namespace
