/*
 * Drives the file selector from a prepared queue instead of a person at the keyboard. A test
 * queues keys, looks and calls on the feeder, then Run starts the selector; each time that waits
 * for a key, WaitKey works through the queue as far as the next key. Views are copies of the
 * dialog's texts, so a test can compare them after the selector has returned.
 */
#include "selector_fixture.h"

#include <cstring>

#include "dialog/listops.h"
#include "filesel/dosdir.h"
#include "filesel/filesel.h"
#include "gfx/display.h"
#include "gfx/graph.h"
#include "items/edit.h"
#include "items/line.h"
#include "keys/keys.h"

KeyFeeder& KeyFeeder::Key(uint16_t key)
{
    steps_.push_back({key, nullptr, nullptr, nullptr, nullptr});
    return *this;
}

KeyFeeder& KeyFeeder::Keys(std::initializer_list<uint16_t> keys)
{
    for (uint16_t k : keys)
        Key(k);
    return *this;
}

KeyFeeder& KeyFeeder::Type(const char* text)
{
    // The cast keeps a character above 7Fh from sign-extending; the high byte, the scan code,
    // stays 0.
    for (; *text; ++text)
        Key(static_cast<uint8_t>(*text));
    return *this;
}

KeyFeeder& KeyFeeder::Look(SelectorView* view, Dialog* dialog)
{
    steps_.push_back({0, view, dialog, nullptr, nullptr});
    return *this;
}

KeyFeeder& KeyFeeder::Call(void (*action)(void*), void* context)
{
    steps_.push_back({0, nullptr, nullptr, action, context});
    return *this;
}

// Looks and calls push no key, so the loop goes on: Look, Call, Key(K_ESC) are all used up in one
// wait.
void KeyFeeder::WaitKey()
{
    while (next_ < steps_.size()) {
        const Step& s = steps_[next_++];
        if (s.view)
            *s.view = ViewOf(s.dialog);
        else if (s.action)
            s.action(s.context);
        else {
            TheMachine().Keys().Push(s.key);
            return;
        }
    }
    // Each further wait gives F9 again, so a script that is too short ends in a failed check in
    // Run, not a hang.
    exhausted_ = true;
    TheMachine().Keys().Push(K_F9);
}

namespace {

std::string ListTexts(Dialog* dialog, int16_t index)
{
    std::string out;
    const int16_t n = ListGetCount(dialog, index);
    for (int16_t i = 0; i < n; ++i) {
        const char* t = ListGetText(dialog, index, i);
        out += (i ? " " : "") + std::string(t ? t : "(null)");
    }
    return out;
}

}  // namespace

SelectorView ViewOf(Dialog* dialog)
{
    SelectorView v;
    v.open = dialog->window != nullptr;
    char name[128] = {};
    GetItem(dialog, FS_NAME, EF_GETTEXT, name);
    v.name = name;
    const DialogItem& line = dialog->items[FS_DIRLINE];
    const auto* ls = static_cast<const LineState*>(line.state);
    // Text set while the dialog runs wins over the template's label.
    v.dirLine = ls && ls->text ? ls->text : (line.label ? line.label : "");
    v.files = ListTexts(dialog, FS_FILES);
    v.dirs = ListTexts(dialog, FS_DIRS);
    v.focus = GetDialogFocus(dialog);
    return v;
}

std::string CurrentDir()
{
    char buffer[FS_PATH_SIZE];
    GetCurrentDir(-1, buffer);
    return buffer;
}

SelectorTest::SelectorTest() { c = std::make_unique<TempDrive>('C'); }

void SelectorTest::SetUp()
{
    ResetKeys();
    ResetGraphState();
    ResetDisplayState();
    EditInsertMode = 1;
    ASSERT_EQ(GraphicsInit(1), 1);
    machine->Keys().SetSource(&keys);
}

// The feeder is destroyed before the machine, so the keyboard must let go of it first.
void SelectorTest::TearDown() { machine->Keys().SetSource(nullptr); }

int16_t SelectorTest::Run(const char* directory, const char* mask, Dialog* dialogTemplate)
{
    std::memset(result, '#', sizeof result);
    result[sizeof result - 1] = '\0';
    const int16_t answer = FileSelect("Pick a file", directory, mask, result, dialogTemplate);
    EXPECT_FALSE(keys.Exhausted()) << "the selector wanted more keys than the test gave";
    return answer;
}

bool SelectorTest::TailUntouched() const
{
    // Stops before the last byte, which Run set to the terminator.
    for (size_t i = 80; i < sizeof result - 1; ++i)
        if (result[i] != '#')
            return false;
    return true;
}

bool SelectorTest::ResultUntouched() const { return std::string(result) == std::string(sizeof result - 1, '#'); }
