/*
 * Tests the order in which keys are read: strings pushed by the program lie on a stack above the
 * machine's keyboard queue, and GetKey takes from the top string until it runs out, then from what
 * lies below. The stack's limit of ten strings is tested from both sides. The tables of key codes
 * are checked apart, without a machine.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gfx/display.h"
#include "gfx/graph.h"
#include "support/machine_fixture.h"
#include "sys/keys.h"

namespace {

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pushed strings are kept outside the fixture, so they are cleared before each test.
        ResetKeys();
        ResetGraphState();
        ResetDisplayState();
    }
    ScopedMachine machine;
};

const uint16_t kAB[] = {'a', 'b', 0};
const uint16_t kCD[] = {'c', 'd', 0};
const uint16_t kEmpty[] = {0};
const uint16_t kEnter[] = {13, 0};

TEST_F(KeysTest, InjectedStringsComeFirstLastPushedFirst)
{
    struct Case {
        const char* text;
        std::vector<const uint16_t*> pushes;
        std::vector<uint16_t> bios;
        std::vector<uint16_t> want;
    };
    const Case cases[] = {
        {"one string before the typed key", {kAB}, {'x'}, {'a', 'b', 'x'}},
        {"last pushed is read first, each in its own order", {kAB, kCD}, {'x'}, {'c', 'd', 'a', 'b', 'x'}},
        {"a string whose first code is 0 yields nothing", {kEmpty}, {'x'}, {'x'}},
        {"an empty string over a full one", {kAB, kEmpty}, {'x'}, {'a', 'b', 'x'}},
        {"no injected keys", {}, {'x', 'y'}, {'x', 'y'}},
    };
    // Both sources are emptied for each case, or keys left by a failed one would spoil the next.
    for (const Case& c : cases) {
        ResetKeys();
        machine->Keys().Clear();
        for (const uint16_t* s : c.pushes)
            PushKeys(s);
        for (uint16_t k : c.bios)
            machine->Keys().Push(k);
        std::vector<uint16_t> got;
        // Reads exactly as many keys as expected, so GetKey is not called on empty input when the
        // order is right; KeyReady then shows that none is left over.
        for (size_t i = 0; i < c.want.size(); ++i)
            got.push_back(GetKey());
        EXPECT_EQ(got, c.want) << c.text;
        EXPECT_EQ(KeyReady(), 0) << c.text;
    }
}

TEST_F(KeysTest, KeyReadyLooksThroughExhaustedStrings)
{
    PushKeys(kEnter);
    EXPECT_EQ(KeyReady(), 1);
    EXPECT_EQ(GetKey(), 13);
    // The string is exhausted but still on the stack: KeyReady answers from below.
    EXPECT_EQ(KeyReady(), 0);
    machine->Keys().Push('z');
    EXPECT_EQ(KeyReady(), 1);
    EXPECT_EQ(GetKey(), 'z');
}

TEST_F(KeysTest, TenPendingStringsFit)
{
    const uint16_t one[] = {'k', 0};
    for (int i = 0; i < 10; ++i)
        PushKeys(one);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(GetKey(), 'k');
}

// The exit happens in the death test's child process, so the test run goes on. Status 255 and the
// pattern for empty standard error together pin down the silent end.
TEST_F(KeysTest, EleventhPushEndsTheProgramSilently)
{
    static const uint16_t one[] = {'k', 0};
    auto pushEleven = [] {
        for (int i = 0; i < 11; ++i)
            PushKeys(one);
    };
    EXPECT_EXIT(pushEleven(), ::testing::ExitedWithCode(255), "^$");
}

TEST(AltKeyCode, Table)
{
    struct Case {
        int ch;
        uint16_t want;
    };
    // Letters give the same code in either case, digits run on from 0x7800 for '1' to 0x8100 for
    // '0' after '9', and characters without a code give 0.
    const Case cases[] = {{'a', 0x1E00}, {'A', 0x1E00}, {'5', 0x7C00}, {'0', 0x8100}, {'-', 0},
                          {'1', 0x7800}, {'9', 0x8000}, {'r', 0x1300}, {'Z', 0x2C00}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AltKeyCode(c.ch), c.want) << "character " << c.ch;
}

TEST(FKeyCodes, TenCodesInOrder)
{
    // The codes rise by 0x100 a key, from 0x3B00 for F1 to 0x4400 for F10.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FKeyCodes[i], 0x3B00 + 0x100 * i) << "F" << i + 1;
}

}  // namespace
