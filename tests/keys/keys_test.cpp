/*
 * Checks the order in which keys are handed out: strings given to PushKeys come before the keys
 * waiting in the machine's BIOS keyboard. The tests push strings, put codes into that keyboard,
 * then compare what GetKey returns and what KeyReady answers. Pushed strings stay pending between
 * the cases of a table, so the loops reset both sources before each case. The last two tests check
 * fixed key code tables and need no machine.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gfx/display.h"
#include "gfx/graph.h"
#include "support/machine_fixture.h"
#include "machine/devices/keyboard.h"
#include "keys/keys.h"

namespace {

class KeysTest : public ::testing::Test {
protected:
    // The machine member is built before SetUp runs, and both are done anew for each test, so a
    // test starts with no pending strings. Cases inside one test share the machine and must clear
    // it themselves.
    void SetUp() override
    {
        ResetKeys();
        ResetGraphState();
        ResetDisplayState();
    }
    ScopedMachine machine;
};

// Strings of 16-bit key codes end at the first 0, so 0 cannot be a key within one.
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
    // In the second case kAB is pushed, then kCD: GetKey gives c, d from the newer string, then a,
    // b, and turns to the BIOS for x last.
    const Case cases[] = {
        {"one string before the typed key", {kAB}, {'x'}, {'a', 'b', 'x'}},
        {"last pushed is read first, each in its own order", {kAB, kCD}, {'x'}, {'c', 'd', 'a', 'b', 'x'}},
        {"a string whose first code is 0 yields nothing", {kEmpty}, {'x'}, {'x'}},
        {"an empty string over a full one", {kAB, kEmpty}, {'x'}, {'a', 'b', 'x'}},
        {"no injected keys", {}, {'x', 'y'}, {'x', 'y'}},
    };
    for (const Case& c : cases) {
        ResetKeys();
        machine->Keys().Clear();
        for (const uint16_t* s : c.pushes)
            PushKeys(s);
        for (uint16_t k : c.bios)
            machine->Keys().Push(k);
        std::vector<uint16_t> got;
        // The number of reads comes from the expected list, not from KeyReady, so a wrong answer
        // there cannot shorten the result. The KeyReady check after it proves that no key is left
        // over.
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

// An exhausted string on top hides nothing: the strings below it still have keys, and the BIOS
// is asked only when none has.
TEST_F(KeysTest, KeyReadyLooksBelowAnExhaustedTopString)
{
    struct Case {
        const char* text;
        std::vector<const uint16_t*> pushes;
        int reads;   // GetKey calls before the question
        int16_t want;
    };
    // With kAB and kCD pushed, three reads take c, d and a, so b is still waiting and the answer
    // is 1. With kAB and kEnter, three reads take 13, a and b, and the cleared keyboard leaves 0.
    const Case cases[] = {
        {"the top string read to its end, a full one below", {kAB, kEnter}, 1, 1},
        {"the top string read to its end, half of the one below left", {kAB, kCD}, 3, 1},
        {"an empty string on top of a full one", {kCD, kEmpty}, 0, 1},
        {"every string read to its end", {kAB, kEnter}, 3, 0},
    };
    for (const Case& c : cases) {
        ResetKeys();
        machine->Keys().Clear();
        for (const uint16_t* s : c.pushes)
            PushKeys(s);
        for (int i = 0; i < c.reads; ++i)
            GetKey();
        EXPECT_EQ(KeyReady(), c.want) << c.text;
    }
}

// A palmtop reads with 10h and asks with 11h, which know its extended keys; any other machine
// uses the PC's 00h and 01h. Injected keys never reach the BIOS.
TEST_F(KeysTest, TheBiosFunctionsFollowTheMachineType)
{
    struct Case {
        const char* text;
        int16_t type;
        std::map<uint8_t, unsigned> want;   // calls of each function
    };
    // One read reaches the BIOS, for x. KeyReady is called three times, but a pushed string
    // answers the first, which leaves two. The functions expected at 0 are listed so that a call
    // to the wrong pair shows.
    const Case cases[] = {
        {"desktop PC", 0, {{0x00, 1}, {0x01, 2}, {0x10, 0}, {0x11, 0}}},
        {"HP 95LX", 95, {{0x00, 0}, {0x01, 0}, {0x10, 1}, {0x11, 2}}},
        {"HP 100LX", 100, {{0x00, 0}, {0x01, 0}, {0x10, 1}, {0x11, 2}}},
        {"HP 200LX", 200, {{0x00, 0}, {0x01, 0}, {0x10, 1}, {0x11, 2}}},
    };
    for (const Case& c : cases) {
        machineType = c.type;
        Keyboard& bios = machine->Keys();
        bios.Clear();
        std::map<uint8_t, unsigned> before;
        // Counts are compared as differences from here, so calls made by earlier cases do not
        // matter.
        for (const auto& [function, n] : c.want)
            before[function] = bios.Calls(function);
        PushKeys(kEnter);
        EXPECT_EQ(KeyReady(), 1) << c.text;
        EXPECT_EQ(GetKey(), 13) << c.text;   // injected: no BIOS call
        bios.Push('x');
        EXPECT_EQ(KeyReady(), 1) << c.text;
        EXPECT_EQ(GetKey(), 'x') << c.text;
        EXPECT_EQ(KeyReady(), 0) << c.text;
        std::map<uint8_t, unsigned> got;
        for (const auto& [function, n] : c.want)
            got[function] = bios.Calls(function) - before[function];
        EXPECT_EQ(got, c.want) << c.text;
    }
    // The machine type outlives the loop and is put back for later tests. The checks above are
    // EXPECT, not ASSERT, so a failure still reaches this line.
    machineType = 0;
}

// Ten is the most that may be pending; the next test takes the one beyond. Reading all ten back
// shows that none was dropped.
TEST_F(KeysTest, TenPendingStringsFit)
{
    const uint16_t one[] = {'k', 0};
    for (int i = 0; i < 10; ++i)
        PushKeys(one);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(GetKey(), 'k');
}

TEST_F(KeysTest, EleventhPushEndsTheProgramSilently)
{
    // Static, so that the lambda can use the array without capturing it.
    static const uint16_t one[] = {'k', 0};
    auto pushEleven = [] {
        for (int i = 0; i < 11; ++i)
            PushKeys(one);
    };
    // The pushes run in a child process, so its exit leaves this one running. The pattern matches
    // only an empty standard error.
    EXPECT_EXIT(pushEleven(), ::testing::ExitedWithCode(255), "^$");
}

TEST(AltKeyCode, Table)
{
    struct Case {
        int ch;
        uint16_t want;
    };
    // Both cases of a letter give the same code. The digits run from 1 to 9 with 0 after them:
    // 7800h for 1, 8000h for 9, 8100h for 0. Characters without a code give 0.
    const Case cases[] = {{'a', 0x1E00}, {'A', 0x1E00}, {'5', 0x7C00}, {'0', 0x8100}, {'-', 0},
                          {'1', 0x7800}, {'9', 0x8000}, {'r', 0x1300}, {'Z', 0x2C00}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AltKeyCode(c.ch), c.want) << "character " << c.ch;
}

TEST(FKeyCodes, TenCodesInOrder)
{
    // The step is 100h because the scan code is in the high byte: 3B00h for F1 up to 4400h for
    // F10.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(FKeyCodes[i], 0x3B00 + 0x100 * i) << "F" << i + 1;
}

}  // namespace
