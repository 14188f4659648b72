// Memory wrappers with their failure hook, and the fatal-error path.
#include "sys/mem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/screen/framebuffer.h"
#include "sys/fatal.h"
#include "support/machine_fixture.h"
#include "support/temp_drive.h"

namespace {

// The hook takes only a size, so it shares its record and its retry budget with the tests through
// these globals.
std::vector<uint16_t> hookSizes;
int retriesLeft = 0;

int16_t CountingHook(uint16_t size)
{
    hookSizes.push_back(size);
    // 1 asks for another attempt and 0 gives up. The budget drops on a refusal too, so it must be
    // set again before each operation.
    return retriesLeft-- > 0 ? 1 : 0;
}

class MemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hookSizes.clear();
        previous_ = SetMemFailHook(CountingHook);
    }
    void TearDown() override
    {
        // Injected failures and the hook are both global, so they are undone here or they would
        // reach later tests.
        MemFailAfter(0);
        SetMemFailHook(previous_);
    }
    MemFailHookFn previous_ = nullptr;
    ScopedMachine machine;
};

TEST_F(MemTest, TheHookIsCalledOncePerFailedAttemptWithItsSize)
{
    struct Case {
        const char* text;
        // -1 keeps failing without end.
        int failures;
        int retries;
        bool wantBlock;
    };
    const Case cases[] = {
        {"no failure", 0, 0, true},
        {"one failure, one retry", 1, 1, true},
        {"three failures, three retries", 3, 5, true},
        {"two failures, the hook gives up at the second", 2, 1, false},
        {"fails on, the hook gives up at once", -1, 0, false},
    };
    for (const Case& c : cases) {
        char* old = static_cast<char*>(MemAlloc(8));
        ASSERT_NE(old, nullptr);
        std::memcpy(old, "kept!!!", 8);
        // Gives the three allocators one signature; only MemRealloc uses the pointer. MemStrDup
        // asks for 4 bytes, the three letters and the terminator.
        struct Op {
            const char* name;
            void* (*run)(void*);
            uint16_t size;
        };
        const Op ops[] = {
            {"MemAlloc", [](void*) { return MemAlloc(300); }, 300},
            {"MemRealloc", [](void* b) { return MemRealloc(b, 500); }, 500},
            {"MemStrDup", [](void*) { return static_cast<void*>(MemStrDup("abc")); }, 4},
        };
        for (const Op& op : ops) {
            hookSizes.clear();
            retriesLeft = c.retries;
            MemFailAfter(c.failures ? 1 : 0, c.failures);
            void* block = op.run(old);
            MemFailAfter(0);
            // On success the hook ran once per failure. Otherwise it granted every retry and then
            // refused once: with one retry, that is 2 calls.
            size_t calls = c.wantBlock ? size_t(c.failures) : size_t(c.retries + 1);
            EXPECT_EQ(block != nullptr, c.wantBlock) << c.text << " " << op.name;
            EXPECT_EQ(hookSizes, std::vector<uint16_t>(calls, op.size)) << c.text << " " << op.name;
            // A resize that moved the block has made the old pointer invalid, so the new one takes
            // over. If it stayed in place, neither branch runs and old remains the owner. After a
            // failure MemFree gets null.
            if (block && block != old && std::strcmp(op.name, "MemRealloc") == 0)
                old = static_cast<char*>(block);
            else if (block != old)
                MemFree(block);
            EXPECT_STREQ(old, "kept!!!") << c.text << " " << op.name;   // a failed resize keeps the block
        }
        MemFree(old);
    }
    MemFree(nullptr);
}

// With viaAllocator set, message and code are ignored and the failing allocation supplies both.
struct FatalCase {
    Profile profile;
    const char* message;
    int16_t code;
    bool viaAllocator;
};

// Run in a child: the screen in graphics mode, then the fatal path; an exit handler reports
// whether the mode was switched back.
Framebuffer* screenForExit = nullptr;

int RunFatal(void* context)
{
    auto* c = static_cast<FatalCase*>(context);
    // Exiting the process does not unwind the stack, so this local machine still exists when the
    // exit handler reads its screen.
    ScopedMachine m(c->profile);
    m->Screen().SetMode(0x06);
    screenForExit = &m->Screen();
    std::atexit([] { std::fprintf(stderr, "graphics=%d\n", screenForExit->InGraphicsMode() ? 1 : 0); });
    if (c->viaAllocator) {
        SetMemFailHook(OrbMemFail);
        // The first attempt and all later ones fail, so OrbMemFail is reached at once. Status 50
        // would mean that MemAlloc returned.
        MemFailAfter(1, -1);
        MemAlloc(10);
        return 50;
    }
    FatalError(c->message, c->code);
}

// Each row needs a child because the fatal path ends the process. The message comes before the
// graphics line, which is printed by the exit handler; 1 there means the screen was left in
// graphics mode.
TEST(FatalErrorTest, WritesOneLineAndExitsSwitchingModeOnlyWithTheService)
{
    struct Case {
        const char* text;
        FatalCase fatal;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"default hook", {Profile::Lx100, nullptr, 0, true}, 99,
         "Fatal error: OrbMemFail: Out of memory !\ngraphics=0\n"},
        {"service present", {Profile::Lx100, "Out of memory", 1, false}, 1, "Fatal error: Out of memory\ngraphics=0\n"},
        {"no service: no mode switch", {Profile::Desktop, "Init failed - CGAGRAPH not loaded ?", 1, false}, 1,
         "Fatal error: Init failed - CGAGRAPH not loaded ?\ngraphics=1\n"},
    };
    for (const Case& c : cases) {
        // The context is passed as a non-const pointer, so the const row is copied.
        FatalCase fatal = c.fatal;
        std::string err;
        EXPECT_EQ(RunInChildCapture(RunFatal, &fatal, &err), c.status) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
}

}  // namespace
