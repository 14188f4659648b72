// Out of memory under a hook that gives up: the store's own message and exit status 255.
#include "config/config_fixture.h"
#include "sys/mem.h"

namespace {

using ConfigMemoryTest = ConfigTest;

// Answering 0 makes Retry return null, so the store has to deal with the failure itself; the
// default hook would end the program first, with its own message and status 99.
int16_t GiveUp(uint16_t) { return 0; }

struct Attempt {
    long failAt;
    bool insert;   // InsertConfigEntry on an empty store, else a file load
};

int RunOutOfMemory(void* context)
{
    auto* a = static_cast<Attempt*>(context);
    // The hook and the failure counter are global and are not put back here, so this is run
    // through RunInChildCapture and not called directly.
    SetMemFailHook(GiveUp);
    MemFailAfter(a->failAt, 1);
    if (a->insert)
        InsertConfigEntry("S", "k", "v", nullptr);
    else
        LoadConfigFile("C:\\ENVTUNE.CFG");
    return 0;
}

TEST_F(ConfigMemoryTest, EachFailedAllocationEndsTheProgramWithTheStoresMessage)
{
    drive.Write("ENVTUNE.CFG", "[S]\r\nk=v\r\n");
    struct Case {
        const char* text;
        Attempt attempt;
        int status;
        const char* err;
    };
    // The rows one past the last allocation fix the counts: an insert makes four, so a failure set
    // for the fifth is not reached, and loading this file makes eleven, so the twelfth is not
    // reached either.
    const Case cases[] = {
        {"insert: entry", {1, true}, 255, "out of mem in InsertConfigEntry\n"},
        {"insert: section copy", {2, true}, 255, "out of mem in InsertConfigEntry\n"},
        {"insert: key copy", {3, true}, 255, "out of mem in InsertConfigEntry\n"},
        {"insert: value copy", {4, true}, 255, "out of mem in InsertConfigEntry\n"},
        {"insert: enough memory", {5, true}, 0, ""},
        {"load: file name copy", {1, false}, 255, "out of mem in AddConfigEntry\n"},
        {"load: file entry", {4, false}, 255, "out of mem in AddConfigEntry\n"},
        {"load: header name", {5, false}, 255, "out of mem in AddConfigEntry\n"},
        {"load: key line entry", {11, false}, 255, "out of mem in AddConfigEntry\n"},
        {"load: enough memory", {12, false}, 0, ""},
    };
    for (const Case& c : cases) {
        Attempt attempt = c.attempt;
        std::string err;
        EXPECT_EQ(RunInChildCapture(RunOutOfMemory, &attempt, &err), c.status) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
}

// A line longer than one read is kept whole in a copy of its own: that copy failing is the
// entry's allocation failing, never a line cut short.
TEST_F(ConfigMemoryTest, ALongLinesWholeCopyFailsAsItsEntry)
{
    drive.Write("ENVTUNE.CFG", "[S]\r\n; " + std::string(300, 'c') + "\r\n");
    struct Case {
        long failAt;   // 9 its key, 10 its value, 11 the whole line, 12 its entry
        int status;
        const char* err;
    };
    const Case cases[] = {
        {10, 255, "out of mem in AddConfigEntry\n"},
        {11, 255, "out of mem in AddConfigEntry\n"},
        {12, 255, "out of mem in AddConfigEntry\n"},
        {13, 0, ""},
    };
    for (const Case& c : cases) {
        Attempt attempt{c.failAt, false};
        std::string err;
        EXPECT_EQ(RunInChildCapture(RunOutOfMemory, &attempt, &err), c.status) << c.failAt;
        EXPECT_EQ(err, c.err) << c.failAt;
    }
}

}  // namespace
