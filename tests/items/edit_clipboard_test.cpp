// Cut, copy and paste between the edit field and the palmtop's clipboard service, and the
// field's side of the service calls.
#include <optional>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "items/clipboard.h"
#include "machine/devices/clipboard.h"

namespace {

// Only for machines that have the service: with the desktop profile Clipboard() is null and must
// not be dereferenced.
ClipboardService& Service() { return *TheMachine().Clipboard(); }

// Puts a clip of one format on the clipboard as another program would.
void PutClip(const std::string& bytes, const char* owner = "Memo", const char* format = "TEXT")
{
    // The clipboard must be closed on entry. It is closed again at the end, so that the field
    // under test can open it itself.
    ASSERT_EQ(Service().Open(), CLIP_OK);
    Service().Owner(owner);
    Service().Format(format);
    Service().Write(bytes.data(), static_cast<uint16_t>(bytes.size()));
    Service().EndClip();
    Service().Close();
}

TEST_F(EditTest, CopyPutsTheTextOnTheClipboardUnderTheFieldsName)
{
    Make(-10, 21, "page 66");
    Focus();
    EXPECT_EQ(Key(KEY_COPY), KEY_USED);
    EXPECT_EQ(Service().ClipOwner(), "IhEdit");
    EXPECT_EQ(Service().ClipData("TEXT"), std::optional<std::string>("page 66"));
    EXPECT_EQ(Text(), "page 66");
    // Copying leaves the selection as it was, unlike cutting and pasting, which end with nothing
    // selected.
    EXPECT_EQ(St()->selected, 1);
    // The exchange closed the clipboard behind it.
    EXPECT_EQ(Service().Open(), CLIP_OK);
}

TEST_F(EditTest, CutCopiesAndEmpties)
{
    Make(-10, 21, "margin");
    Focus();
    // Moves the cursor before the cut. Cut still takes the whole text, "margin", and not a part
    // chosen by the cursor.
    Key(KEY_LEFT);
    EXPECT_EQ(Key(KEY_CUT), KEY_USED);
    EXPECT_EQ(Service().ClipData("TEXT"), std::optional<std::string>("margin"));
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(St()->cursor, 0);
    EXPECT_EQ(St()->scroll, 0);
    EXPECT_EQ(St()->selected, 0);
}

// length is the size of the field including its terminating zero, so a length of 6 holds five
// characters and "abcdefghij" becomes "abcde". The clip is a std::string because one case has a
// zero byte inside.
struct PasteCase {
    const char* text;
    std::string clip;
    int16_t length;
    const char* want;
};

TEST_F(EditTest, PasteReplacesTheTextWhole)
{
    const PasteCase cases[] = {
        {"a short clip", "hello", 21, "hello"},
        {"a clip longer than the field is cut", "abcdefghij", 6, "abcde"},
        {"a clip that fills the field exactly", "abcde", 6, "abcde"},
        {"a zero byte ends the text", std::string("ab\0cd", 5), 21, "ab"},
        {"an empty clip empties the field", "", 21, ""},
    };
    for (const PasteCase& c : cases) {
        PutClip(c.clip);
        Make(-10, c.length, "old text");
        Focus();
        // With the cursor at the start, a paste that merely inserted would give "helloold text".
        // The whole text must be replaced, and the cursor must end up behind the new one.
        Key(KEY_HOME);
        EXPECT_EQ(Key(KEY_PASTE), KEY_USED) << c.text;
        EXPECT_EQ(Text(), c.want) << c.text;
        EXPECT_EQ(St()->cursor, static_cast<int16_t>(std::string(c.want).size())) << c.text;
        EXPECT_EQ(St()->selected, 0) << c.text;
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

TEST_F(EditTest, PasteWithoutTextOnTheClipboardKeepsTheText)
{
    PutClip("\x01\x02", "Draw", "PICT");
    Make(-10, 21, "keep");
    Focus();
    Key(KEY_HOME);
    Key(KEY_PASTE);
    EXPECT_EQ(Text(), "keep");
    // Home had put the cursor at 0. Paste moves it to the end of the text, 4 for "keep", even when
    // there was nothing it could take.
    EXPECT_EQ(St()->cursor, 4);
}

// While another program holds the clipboard, 4701h refuses: copy and paste do nothing and the
// field does not close what it never opened.
TEST_F(EditTest, AClipboardThatWillNotOpen)
{
    PutClip("theirs");
    // Here the test plays the other program and keeps the clipboard open while the field tries to
    // use it.
    ASSERT_EQ(Service().Open(), CLIP_OK);
    Make(-10, 21, "mine");
    Focus();
    Key(KEY_COPY);
    Key(KEY_PASTE);
    EXPECT_EQ(Text(), "mine");
    EXPECT_EQ(Service().ClipData("TEXT"), std::optional<std::string>("theirs"));
    // Cut empties the field although its copy could not be made.
    Key(KEY_CUT);
    EXPECT_EQ(Text(), "");
    // The first Close succeeds, so the field did not close the test's session; the second finds
    // nothing open, so the field left no session of its own.
    EXPECT_EQ(Service().Close(), CLIP_OK);
    EXPECT_EQ(Service().Close(), CLIP_NOT_OPEN);
}

// A service that refuses a new clip (4703h) or has no text to give (4708h), whatever non-zero
// code it answers: the exchange skips to closing the clipboard, and the field's text and the
// clipboard's clip stay as they were. Cut still empties the field.
TEST_F(EditTest, TheServicesRefusalsSkipToClosingTheClipboard)
{
    struct Case {
        const char* text;
        uint16_t function, result, key;
        std::vector<uint16_t> calls;
        const char* after;
    };
    // The expected calls show where each exchange breaks off: a copy refused at the owner call
    // sends no format, data or end of clip, and a paste refused at the size call never asks for
    // the data. Both still close what they opened.
    const Case cases[] = {
        {"copy, 4703h answers 1", CLIP_OWNER, 1, KEY_COPY, {CLIP_OPEN, CLIP_OWNER, CLIP_CLOSE}, "mine"},
        {"copy, 4703h answers FFFFh", CLIP_OWNER, 0xFFFF, KEY_COPY, {CLIP_OPEN, CLIP_OWNER, CLIP_CLOSE}, "mine"},
        {"cut, 4703h answers 2", CLIP_OWNER, 2, KEY_CUT, {CLIP_OPEN, CLIP_OWNER, CLIP_CLOSE}, ""},
        {"paste, 4708h answers 1", CLIP_READ_SIZE, 1, KEY_PASTE, {CLIP_OPEN, CLIP_READ_SIZE, CLIP_CLOSE}, "mine"},
        {"paste, 4708h answers 8000h", CLIP_READ_SIZE, 0x8000, KEY_PASTE, {CLIP_OPEN, CLIP_READ_SIZE, CLIP_CLOSE},
         "mine"},
    };
    for (const Case& c : cases) {
        PutClip("theirs");
        // Has to come after PutClip, which makes the owner call itself and would be refused too.
        Service().Refuse(c.function, c.result);
        Make(-10, 21, "mine");
        Focus();
        Key(KEY_HOME);
        // The service's list of calls keeps growing and already holds those of PutClip, so only
        // the part after this count belongs to the key.
        size_t before = Service().Calls().size();
        EXPECT_EQ(Key(c.key), KEY_USED) << c.text;
        std::vector<uint16_t> calls(Service().Calls().begin() + static_cast<long>(before), Service().Calls().end());
        EXPECT_EQ(calls, c.calls) << c.text;
        EXPECT_EQ(Text(), c.after) << c.text;
        // Lifts the refusal; otherwise it would last into the next round and spoil its PutClip.
        Service().Refuse(c.function, CLIP_OK);
        EXPECT_EQ(Service().ClipOwner(), "Memo") << c.text;
        EXPECT_EQ(Service().ClipData("TEXT"), std::optional<std::string>("theirs")) << c.text;
        EXPECT_EQ(Service().Open(), CLIP_OK) << c.text << ": left closed";
        Service().Close();
        IhEdit(IM_DESTROY, 0, 0, &dlg, &items[0]);
    }
}

// The same fixture on a machine with the desktop profile, so the helpers of the other edit tests
// work here unchanged.
class DesktopEdit : public EditTest {
protected:
    DesktopEdit() : EditTest(Profile::Desktop) {}
};

TEST_F(DesktopEdit, WithoutTheServiceCopyAndPasteDoNothingAndCutEmpties)
{
    ASSERT_EQ(TheMachine().Clipboard(), nullptr);
    EXPECT_EQ(ClipboardPresent(), 0);
    Make(-10, 21, "desk");
    Focus();
    EXPECT_EQ(Key(KEY_COPY), KEY_USED);
    EXPECT_EQ(Text(), "desk");
    Key(KEY_HOME);
    EXPECT_EQ(Key(KEY_PASTE), KEY_USED);
    EXPECT_EQ(Text(), "desk");
    EXPECT_EQ(St()->cursor, 4);
    EXPECT_EQ(St()->selected, 0);
    EXPECT_EQ(Key(KEY_CUT), KEY_USED);
    EXPECT_EQ(Text(), "");
}

struct ProfileCase {
    const char* text;
    Profile profile;
    int16_t present;
};

TEST(ClipboardPresent, ByMachineProfile)
{
    const ProfileCase cases[] = {
        {"100lx", Profile::Lx100, 1},
        {"200lx", Profile::Lx200, 1},
        {"95lx", Profile::Lx95, 1},
        {"desktop", Profile::Desktop, 0},
    };
    for (const ProfileCase& c : cases) {
        // Built anew inside the loop, so each profile's machine is gone before the next one is
        // made.
        ScopedMachine machine(c.profile);
        EXPECT_EQ(ClipboardPresent(), c.present) << c.text;
    }
}

// The calls by function code with their arguments as the field passes them.
TEST(ClipboardCall, ReachesTheServiceWithEachFunctionsArguments)
{
    ScopedMachine machine;
    char owner[] = "Test";
    char format[] = "TEXT";
    char data[] = "0123456789";
    EXPECT_EQ(ClipboardCall(CLIP_OPEN), 0);
    // A second open is refused even for the caller that already holds the clipboard.
    EXPECT_EQ(ClipboardCall(CLIP_OPEN), static_cast<int16_t>(CLIP_BUSY));
    EXPECT_EQ(ClipboardCall(CLIP_OWNER, static_cast<void*>(owner)), 0);
    EXPECT_EQ(ClipboardCall(CLIP_FORMAT, static_cast<void*>(format)), 0);
    EXPECT_EQ(ClipboardCall(CLIP_WRITE, static_cast<void*>(data), 10), 0);
    EXPECT_EQ(ClipboardCall(CLIP_END), 0);
    uint16_t handle = 0, length = 0;
    EXPECT_EQ(ClipboardCall(CLIP_READ_SIZE, static_cast<void*>(format), static_cast<void*>(&handle),
                            static_cast<void*>(&length)),
              0);
    EXPECT_EQ(length, 10);
    // Seven dashes and a zero. Reading 4 bytes from offset 0 gives "0123---": the service copies
    // exactly the bytes asked for and adds no terminator, which is left to the caller.
    char out[8] = "-------";
    EXPECT_EQ(ClipboardCall(CLIP_READ_DATA, static_cast<int>(handle), 0, static_cast<void*>(out), 4), 0);
    EXPECT_EQ(std::string(out), "0123---");
    EXPECT_EQ(ClipboardCall(0x4707), static_cast<int16_t>(CLIP_UNKNOWN));
    EXPECT_EQ(ClipboardCall(CLIP_CLOSE), 0);
    EXPECT_EQ(machine->Clipboard()->ClipOwner(), "Test");
}

TEST(ClipboardCall, WithoutTheServiceNothingAnswers)
{
    ScopedMachine machine(Profile::Desktop);
    // With no service the function code comes back unchanged. It is not 0, so a caller that tests
    // for 0 treats it as a refusal.
    EXPECT_EQ(ClipboardCall(CLIP_OPEN), static_cast<int16_t>(CLIP_OPEN));
    char dest[4] = "abc";
    ClipboardPaste(dest, 3);
    EXPECT_STREQ(dest, "abc");
}

TEST(ClipboardPaste, ReadsAtMostMaxBytesAndEndsThem)
{
    ScopedMachine machine;
    ClipboardCopy("0123456789");
    char dest[8] = "zzzzzzz";
    // The maximum does not count the terminating zero: 5 bytes of clip and the zero use 6 of the
    // 8, so a buffer needs room for one more than the number passed.
    ClipboardPaste(dest, 5);
    EXPECT_STREQ(dest, "01234");
    ClipboardCopy("ab");
    // The shorter clip goes over "01234", so the zero must follow the bytes actually read and not
    // stand at the maximum.
    ClipboardPaste(dest, 5);
    EXPECT_STREQ(dest, "ab");
}

}  // namespace
