// The machine's clipboard service: function group 47h over clips in memory, and the host seam.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "machine/devices/clipboard.h"
#include "machine/machine.h"

namespace {

// Drives the clipboard service directly and through its numeric dispatcher, checking what the
// calls return and what a later read gives back. Writing runs open, owner, format, write, end,
// close; reading runs open, read size, read data, close, and read data takes the handle that read
// size gave. GoogleTest builds a new fixture for each test, so no clip carries over from one to
// the next. The host tests attach a fake host that records the text sent out and supplies text to
// be taken in at an open.
class ClipboardServiceTest : public ::testing::Test {
protected:
    // A whole clip of one format, as a program writes it.
    void Put(const std::string& bytes, const char* format = "TEXT", const char* owner = "Memo")
    {
        // A failed ASSERT leaves Put only, not the test that called it, so that test runs on,
        // perhaps with the clipboard still open.
        ASSERT_EQ(clip.Open(), CLIP_OK);
        ASSERT_EQ(clip.Owner(owner), CLIP_OK);
        ASSERT_EQ(clip.Format(format), CLIP_OK);
        // The cast keeps 16 bits: a string of 65536 bytes would be written as length 0. Larger
        // clips have to be written in pieces.
        ASSERT_EQ(clip.Write(bytes.data(), static_cast<uint16_t>(bytes.size())), CLIP_OK);
        ASSERT_EQ(clip.EndClip(), CLIP_OK);
        ASSERT_EQ(clip.Close(), CLIP_OK);
    }
    std::string Read(const char* format = "TEXT")
    {
        // Read opens and closes by itself, so a test must not hold the clipboard when it calls
        // this. A format that is absent comes back as "(none)".
        uint16_t handle = 0, length = 0;
        EXPECT_EQ(clip.Open(), CLIP_OK);
        std::string out;
        if (clip.ReadSize(format, &handle, &length) == CLIP_OK) {
            // ReadData's result is not checked; a byte it failed to fill stays '?' and shows up in
            // the caller's comparison.
            out.assign(length, '?');
            clip.ReadData(handle, 0, out.data(), length);
        } else {
            out = "(none)";
        }
        clip.Close();
        return out;
    }

    ClipboardService clip;
};

TEST_F(ClipboardServiceTest, OpenAndClose)
{
    // Closing needs a holder too. The open at the end succeeds only because the close before it
    // gave up the hold.
    EXPECT_EQ(clip.Close(), CLIP_NOT_OPEN);
    EXPECT_EQ(clip.Open(), CLIP_OK);
    EXPECT_EQ(clip.Open(), CLIP_BUSY) << "one holder at a time";
    EXPECT_EQ(clip.Close(), CLIP_OK);
    EXPECT_EQ(clip.Open(), CLIP_OK);
}

struct ClosedCase {
    const char* text;
    uint16_t function;
};

TEST_F(ClipboardServiceTest, EveryCallButOpenNeedsTheClipboardOpen)
{
    char name[] = "TEXT";
    uint16_t handle = 1, length = 0;
    ClipboardArg args[4];
    // The calls should be turned down before their arguments matter, so one array serves all rows,
    // although write, for one, takes a word in its second slot.
    const ClosedCase cases[] = {
        {"owner", CLIP_OWNER}, {"format", CLIP_FORMAT},       {"write", CLIP_WRITE},
        {"end", CLIP_END},     {"read size", CLIP_READ_SIZE}, {"read data", CLIP_READ_DATA},
        {"close", CLIP_CLOSE},
    };
    args[0].pointer = name;
    args[1].pointer = &handle;
    args[2].pointer = &length;
    for (const ClosedCase& c : cases)
        EXPECT_EQ(clip.Dispatch(c.function, args), CLIP_NOT_OPEN) << c.text;
}

TEST_F(ClipboardServiceTest, AClipIsWrittenAndReadBack)
{
    Put("hello");
    EXPECT_EQ(clip.ClipOwner(), "Memo");
    EXPECT_EQ(Read(), "hello");
    EXPECT_EQ(Read("PICT"), "(none)");
}

TEST_F(ClipboardServiceTest, WritesAppendAndAFormatCanBeReadFromAnOffset)
{
    // Made by separate calls because Put writes just one format and calls Write once.
    ASSERT_EQ(clip.Open(), CLIP_OK);
    clip.Owner("Memo");
    clip.Format("TEXT");
    clip.Write("abc", 3);
    clip.Write("def", 3);
    // A second Format inside the same clip directs later writes to the new format; the six bytes
    // of TEXT stay as they are.
    clip.Format("PICT");
    clip.Write("\x01\x02", 2);
    clip.EndClip();
    uint16_t handle = 0, length = 0;
    // The finished clip is readable in the same session: EndClip is enough, and no close and
    // reopen is needed.
    ASSERT_EQ(clip.ReadSize("PICT", &handle, &length), CLIP_OK);
    EXPECT_EQ(length, 2);
    ASSERT_EQ(clip.ReadSize("TEXT", &handle, &length), CLIP_OK);
    EXPECT_EQ(length, 6);
    EXPECT_NE(handle, 0);
    // Four dots and a terminator. Reading three bytes from offset 2 of "abcdef" gives "cde", and
    // the last dot shows that nothing past the count was touched.
    char out[5] = "....";
    EXPECT_EQ(clip.ReadData(handle, 2, out, 3), CLIP_OK);
    EXPECT_STREQ(out, "cde.");
    // Offset 5 of 6 leaves only 'f', so out[0] alone changes and "de." remains from the read
    // before.
    EXPECT_EQ(clip.ReadData(handle, 5, out, 3), CLIP_OK) << "a count past the end reads what is there";
    EXPECT_STREQ(out, "fde.");
    // Zero is not a valid handle, which is why read size must give a nonzero one; 9 belongs to
    // neither of the two formats.
    EXPECT_EQ(clip.ReadData(0, 0, out, 1), CLIP_BAD_HANDLE);
    EXPECT_EQ(clip.ReadData(9, 0, out, 1), CLIP_BAD_HANDLE);
    clip.Close();
}

TEST_F(ClipboardServiceTest, OutOfOrderCallsAreRefused)
{
    ASSERT_EQ(clip.Open(), CLIP_OK);
    // Owner is what begins a clip. Before it, format, write and end have nothing to act on; after
    // it, a write still lacks a format and gets a different error.
    EXPECT_EQ(clip.Format("TEXT"), CLIP_NO_CLIP);
    EXPECT_EQ(clip.Write("x", 1), CLIP_NO_CLIP);
    EXPECT_EQ(clip.EndClip(), CLIP_NO_CLIP);
    EXPECT_EQ(clip.Owner("Memo"), CLIP_OK);
    EXPECT_EQ(clip.Write("x", 1), CLIP_NO_FORMAT);
    clip.Close();
}

// A clip begun and never ended is abandoned when the clipboard closes: the old one stays.
TEST_F(ClipboardServiceTest, AnUnfinishedClipIsAbandoned)
{
    Put("old");
    ASSERT_EQ(clip.Open(), CLIP_OK);
    clip.Owner("Other");
    clip.Format("TEXT");
    clip.Write("new", 3);
    // Closing without EndClip must drop the pending owner along with the text, so ClipOwner is
    // checked as well as the bytes.
    clip.Close();
    EXPECT_EQ(Read(), "old");
    EXPECT_EQ(clip.ClipOwner(), "Memo");
}

// The read-size call reports the length in 16 bits, so a format holds at most 65535 bytes.
TEST_F(ClipboardServiceTest, AFormatHoldsAtMost65535Bytes)
{
    const std::string big(40000, 'b');
    ASSERT_EQ(clip.Open(), CLIP_OK);
    clip.Owner("Memo");
    clip.Format("TEXT");
    clip.Write(big.data(), 40000);
    // The first 40000 bytes leave room for 25535 more, so this write is cut short. Without the
    // limit, 80000 would wrap to 14464 in the 16-bit length.
    clip.Write(big.data(), 40000);
    clip.EndClip();
    uint16_t handle = 0, length = 0;
    ASSERT_EQ(clip.ReadSize("TEXT", &handle, &length), CLIP_OK);
    EXPECT_EQ(length, 65535);
    clip.Close();
}

TEST_F(ClipboardServiceTest, DispatchByFunctionCode)
{
    char owner[] = "Memo", format[] = "TEXT", text[] = "dispatched";
    uint16_t handle = 0, length = 0;
    // Ten characters and a zero: ReadData adds no terminator, so the array has to provide it for
    // the string comparison.
    char out[11] = {};
    ClipboardArg none[1];
    ClipboardArg a1[1], a2[2], a3[3], a4[4];
    EXPECT_EQ(clip.Dispatch(CLIP_OPEN, none), CLIP_OK);
    a1[0].pointer = owner;
    EXPECT_EQ(clip.Dispatch(CLIP_OWNER, a1), CLIP_OK);
    a1[0].pointer = format;
    EXPECT_EQ(clip.Dispatch(CLIP_FORMAT, a1), CLIP_OK);
    a2[0].pointer = text;
    a2[1].word = 10;
    EXPECT_EQ(clip.Dispatch(CLIP_WRITE, a2), CLIP_OK);
    EXPECT_EQ(clip.Dispatch(CLIP_END, none), CLIP_OK);
    // Read size takes the format and then two places for results; read data takes handle, offset,
    // buffer and count in that order.
    a3[0].pointer = format;
    a3[1].pointer = &handle;
    a3[2].pointer = &length;
    EXPECT_EQ(clip.Dispatch(CLIP_READ_SIZE, a3), CLIP_OK);
    EXPECT_EQ(length, 10);
    a4[0].word = handle;
    a4[1].word = 0;
    a4[2].pointer = out;
    a4[3].word = length;
    EXPECT_EQ(clip.Dispatch(CLIP_READ_DATA, a4), CLIP_OK);
    EXPECT_STREQ(out, "dispatched");
    // Tried while the clipboard is still open, so that CLIP_NOT_OPEN cannot hide the answer. Four
    // codes lie in group 47h and the last in another group.
    for (uint16_t unknown : {0x4700, 0x4704, 0x4707, 0x470B, 0x4801})
        EXPECT_EQ(clip.Dispatch(unknown, none), CLIP_UNKNOWN) << std::hex << unknown;
    EXPECT_EQ(clip.Dispatch(CLIP_CLOSE, none), CLIP_OK);
}

// An empty offer means the host has no text. Texts received are kept in order of arrival, and gets
// counts how often the service asked.
class FakeHost : public ClipboardHost {
public:
    std::optional<std::string> Get() override
    {
        ++gets;
        return offer;
    }
    void Set(const std::string& bytes) override { sets.push_back(bytes); }

    std::optional<std::string> offer;
    int gets = 0;
    std::vector<std::string> sets;
};

TEST_F(ClipboardServiceTest, AHostReceivesEveryFinishedTextClip)
{
    FakeHost host;
    clip.SetHost(&host);
    Put("to the host");
    Put("\x01", "PICT");
    ASSERT_EQ(host.sets.size(), 1u) << "a clip without text is not the host's";
    EXPECT_EQ(host.sets[0], "to the host");
    // Once detached, the host must hear of no further clip, so the count stays at one after the
    // next Put.
    clip.SetHost(nullptr);
    Put("no host");
    EXPECT_EQ(host.sets.size(), 1u);
}

TEST_F(ClipboardServiceTest, TheHostsTextBecomesTheClipWhenTheClipboardOpens)
{
    FakeHost host;
    clip.SetHost(&host);
    Put("mine");   // the host is asked at this open too, with nothing to offer
    // Set only after Put has closed the clipboard, so it is the open inside Read that picks it up
    // and replaces "mine".
    host.offer = std::string("from the host");
    EXPECT_EQ(Read(), "from the host");
    EXPECT_EQ(clip.ClipOwner(), "host");
    // One request for the open in Put and one for the open in Read; the lower bound allows the
    // service to ask more often.
    EXPECT_GE(host.gets, 2);
}

// While the host still holds the text this machine gave it, the clip keeps its other formats.
TEST_F(ClipboardServiceTest, TheHostsOwnCopyLeavesTheClipAlone)
{
    FakeHost host;
    clip.SetHost(&host);
    ASSERT_EQ(clip.Open(), CLIP_OK);
    clip.Owner("Memo");
    clip.Format("TEXT");
    clip.Write("same", 4);
    clip.Format("PICT");
    clip.Write("\x01", 1);
    clip.EndClip();
    clip.Close();
    // Offers back exactly the bytes the service sent. Taking them for new text would lose PICT and
    // change the owner to "host".
    host.offer = host.sets.at(0);
    EXPECT_EQ(Read("PICT"), "\x01");
    EXPECT_EQ(clip.ClipOwner(), "Memo");
    // A host with nothing to offer must not empty the clip either.
    host.offer.reset();
    EXPECT_EQ(Read(), "same");
}

struct ProfileCase {
    const char* text;
    Profile profile;
    bool present;
};

TEST(MachineClipboard, PresentInThePalmtopProfilesOnly)
{
    const ProfileCase cases[] = {
        {"100lx", Profile::Lx100, true},
        {"200lx", Profile::Lx200, true},
        {"95lx", Profile::Lx95, true},
        {"desktop", Profile::Desktop, false},
    };
    for (const ProfileCase& c : cases) {
        Machine machine(c.profile);
        // A profile without the service returns a null pointer, so callers have to test
        // Clipboard() before using it.
        EXPECT_EQ(machine.Clipboard() != nullptr, c.present) << c.text;
    }
}

}  // namespace
