// Any bytes as a stream of keys, fed to the settings dialog with its question and Browse, the
// message box, the file selector and a dialog with a long list: no fault, every item's
// invariants hold before each key, every loop ends once the keys run out (Esc, then F9), the
// screen under every closed dialog comes back, and nothing is left allocated.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/browse.h"
#include "app/noteenv.h"
#include "app/settings.h"
#include "config/config.h"
#include "dialog/dialog.h"
#include "dialog/listops.h"
#include "msgbox/msgbox.h"
#include "filesel/dosdir.h"
#include "filesel/filesel.h"
#include "fuzz/fuzz_world.h"
#include "fuzz/key_world.h"
#include "gfx/display.h"
#include "gfx/graph.h"
#include "items/button.h"
#include "items/edit.h"
#include "items/line.h"
#include "items/listbox.h"
#include "machine/devices/clipboard.h"
#include "machine/dos_calls.h"
#include "machine/screen/framebuffer.h"
#include "machine/notes/host_notes.h"
#include "keys/keys.h"

using namespace keyworld;
namespace fs = std::filesystem;

namespace {

constexpr int kMaxRuns = 24;
constexpr size_t kScreenBytes = 80 * 200;

// What the checks abort with; the run number and key count say where.
void Require(bool ok, const char* what, long key)
{
    if (!ok)
        Fail(what, "-", -1, key);
}

// ---- The drive tree beyond the shared one: a directory that scrolls, one past the DOS
// depth limit, and a configuration to start the settings from.

const char kConfig[] =
    "[Settings]\r\n"
    "LastFile=c:\\_dat\\a-rather-long-last-file-name-that-fills-the-field-to-its-end.ndb\r\n"
    "PageLength=66\r\nTopMargin=-12345\r\nBottomMargin=2x\r\n"
    "InitString=\\027E\\027(10U\\027(s0p16.67h8.5v0s0b0T-and-more\r\nTermString=\\027E\r\n";

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void BuildTree(const std::string& c)
{
    fs::create_directories(c + "/_DAT/MANY");
    for (int i = 0; i < 60; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "/%c%03d.NDB", "ABCMNZ"[i % 6], i);
        Put(c + "/_DAT/MANY" + name, "x");
    }
    std::string deep = c + "/_DAT";
    for (int i = 1; i <= 7; ++i) {
        deep += "/DEEPDIR" + std::to_string(i);
        fs::create_directories(deep);
        Put(deep + "/LEVEL" + std::to_string(i) + ".NDB", "x");
    }
    fs::create_directories(c + "/_DAT/[-Q-]");
    Put(c + "/_DAT/A.NDB", "a");
    Put(c + "/_DAT/ZZZZZZZZ.NDB", "z");
    Put(c + "/_DAT/a-long-host-name.ndb", "not 8.3");
    Put(c + "/_DAT/README.TXT", "text");
}

// Every input starts from the same files, configuration, directory, clipboard and insert mode.
void ResetWorld()
{
    const std::string& c = World().driveC;
    std::error_code ignored;
    for (const char* name : {"/envtune.cfg", "/_DAT/note.env", "/_DAT/NOTE.ENV"})
        fs::remove(c + name, ignored);
    // Most inputs save nothing: the configuration is made again only when a save changed it.
    std::ifstream in(c + "/ENVTUNE.CFG", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kept != std::string(kConfig))
        Put(c + "/ENVTUNE.CFG", kConfig);
    FreeConfig();
    ReadConfig("C:\\ENVTUNE.EXE");
    DosSelectDrive(2);
    DosChangeDir("\\");
    ResetKeys();
    EditInsertMode = 1;
}

void FillClipboard()
{
    ClipboardService* clip = TheMachine().Clipboard();
    const char text[] = "pasted-0123456789-abcdefghijklmnopqrstuvwxyz-0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    clip->Open();
    clip->Owner("IhEdit");
    clip->Format("TEXT");
    clip->Write(text, sizeof text - 1);
    clip->EndClip();
    clip->Close();
}

// libFuzzer counts what each input allocates and frees and looks for leaks after any input
// that allocated more: what the machine keeps from one input to the next is left as every input
// found it, or many inputs cost a leak check. That is the clipboard; the files read since the
// last write, which a write names and forgets, so after a save the configuration is written back
// through DOS and read once, as the inputs before found it; and the last directory listing, made
// one of an empty folder.
void LeaveMachineAsFound()
{
    FillClipboard();
    if (!TakeHostNotes().empty()) {
        if (DosFile* f = DosFopenReplace("C:\\ENVTUNE.CFG", "wb")) {
            DosFwrite(kConfig, 1, sizeof kConfig - 1, f);
            DosFclose(f);
        }
        TakeHostNotes();
        if (DosFile* f = DosFopen("C:\\ENVTUNE.CFG", "rb"))
            DosFclose(f);
    }
    DosFindData find;
    DosFindFirst("C:\\_DAT\\SUB\\*.*", DOSATTR_DIRECTORY, &find);
}

// ---- The list dialog: a long owned list, a short list whose texts come from a function, and
// buttons that change both, so that inserts, deletes and counts meet every key.

constexpr int16_t L_NAME = 0, L_ENTRIES = 1, L_PICKED = 2, L_OK = 4, L_CANCEL = 5, L_ADD = 6,
                  L_DELETE = 7, L_GROW = 8, L_SHRINK = 9, L_CLEAR = 10, L_SELECT = 11, L_REPLACE = 12;
constexpr int16_t kEntries = 300, kMaxPicked = 40;

const EditData nameData = {"", 21, FONT_10X11};
const LineData lineData = {1, FONT_10X11};
DialogItem listItems[13] = {
    {10, 8, 250, 14, 0, "&Name: ", &nameData, IhEdit, sizeof(EditState), nullptr},
    {10, 30, 200, 114, 0, "&Entries", nullptr, IhListBox, sizeof(ListState), nullptr},
    {220, 30, 150, 60, 0, "&Picked", nullptr, IhListBox, sizeof(ListState), nullptr},
    {0, 150, 557, 3, 0, "", &lineData, IhLine, sizeof(LineState), nullptr},
    {390, 8, 80, 20, ITEM_DEFAULT, "  OK  ", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {390, 32, 80, 20, ITEM_CANCEL, "Cancel", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {390, 56, 80, 20, 0, "&Add", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {390, 80, 80, 20, 0, "De&lete", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {475, 8, 80, 20, 0, "&Grow", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {475, 32, 80, 20, 0, "S&hrink", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {475, 56, 80, 20, 0, "&Clear", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {475, 80, 80, 20, 0, "&Select", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {475, 104, 80, 20, 0, "&Replace", nullptr, IhButton, sizeof(ButtonState), nullptr},
};
Dialog listDialog = {560, 170, 0, L_ENTRIES, 13, listItems, DefDialogProc, nullptr, nullptr, 0};

int16_t pickedCount = 0;
char pickedTexts[kMaxPicked][8];

// The list asks only for entries it has.
const char* PickedText(int16_t index)
{
    if (index < 0 || index >= pickedCount)
        Fail("a text function asked for an entry outside the list", "list", L_PICKED, -1);
    return pickedTexts[index];
}

void FillEntries()
{
    static const char first[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    ListSetRedraw(&listDialog, L_ENTRIES, 0);
    for (int16_t i = 0; i < kEntries; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%03d entry", first[i * 62 / kEntries], i);
        ListInsert(&listDialog, L_ENTRIES, LB_APPEND, text);
    }
    ListSetRedraw(&listDialog, L_ENTRIES, 1);
    for (int16_t i = 0; i < kMaxPicked; ++i)
        std::snprintf(pickedTexts[i], sizeof pickedTexts[i], "P%02d", i);
    pickedCount = 0;
    ListSetTextSource(&listDialog, L_PICKED, PickedText);
}

void SetPicked(int16_t count)
{
    pickedCount = count < 0 ? 0 : (count > kMaxPicked ? kMaxPicked : count);
    ListSetCount(&listDialog, L_PICKED, pickedCount);
}

// A button of the list dialog does its work; false when the dialog ends.
bool ListAction(int16_t result)
{
    char name[32] = {};
    GetItem(&listDialog, L_NAME, EF_GETTEXT, name);
    const int16_t sel = ListGetSelection(&listDialog, L_ENTRIES);
    switch (result) {
    case L_OK: case L_CANCEL: case DLG_ACCEPT: case DLG_CANCEL: return false;
    case L_ENTRIES: case L_PICKED:
        if (const char* t = ListGetText(&listDialog, result, ListGetSelection(&listDialog, result)))
            SetItem(&listDialog, L_NAME, EF_SETTEXT, ArgPtr(t));
        return true;
    case L_ADD: ListInsert(&listDialog, L_ENTRIES, LB_SORTED, name); return true;
    case L_DELETE: ListDelete(&listDialog, L_ENTRIES, sel); return true;
    case L_GROW: SetPicked(static_cast<int16_t>(pickedCount + 3)); return true;
    case L_SHRINK: SetPicked(static_cast<int16_t>(pickedCount - 2)); return true;
    case L_CLEAR: ListClear(&listDialog, L_ENTRIES); return true;
    case L_SELECT: {
        int16_t pos = 0;
        GetItem(&listDialog, L_NAME, EF_GETINT, &pos);
        ListSelect(&listDialog, L_ENTRIES, pos);
        return true;
    }
    case L_REPLACE: ListReplace(&listDialog, L_ENTRIES, sel, name); return true;
    default: return true;
    }
}

void RunListDialog()
{
    InitDialog(&listDialog);
    FillEntries();
    ShowDialog(&listDialog, 40, 15, "Pick entries");
    for (;;) {
        uint16_t key = 0;
        if (!ListAction(HandleDialog(&listDialog, &key)))
            break;
    }
    CloseDialog(&listDialog);
}

// ---- The settings dialog, run as the program runs it, Browse and the question included.

void RunSettingsDialog()
{
    InitDialog(&settingsDialog);
    LoadSettings();
    ShowDialog(&settingsDialog, 75, 13, "Envtune");
    RunSettings();
    Require(std::memchr(noteEnv.LastFile, 0, sizeof noteEnv.LastFile) && std::memchr(noteEnv.InitString, 0, sizeof noteEnv.InitString)
                && std::memchr(noteEnv.TermString, 0, sizeof noteEnv.TermString),
            "a NOTE.ENV text field without its terminator", -1);
    CloseDialog(&settingsDialog);
}

// ---- The message box in the shapes the program and its callers give it.

void RunMessageBox(uint8_t shape)
{
    // The field's text arrives here; the bytes after its terminator must stay as they were.
    std::vector<char> input(256, 'Z');
    const bool hasInput = shape % 8 == 1 || shape % 8 == 2 || shape % 8 >= 6;
    const char longValue[] = "c:\\_dat\\a-value-longer-than-most-fields-show-at-once.ndb";
    switch (shape % 8) {
    case 0: AskYesNo("Save settings ?"); break;
    case 1:
        MessageBox("Rename", "Give the new name|&Name:|  draft.ndb   ", input.data(),
                   "!&Save [F2]|&Discard [F5:Drop]| &Help [F1]|[F10:Go]|&Keep");
        break;
    case 2: MessageBox("Input", "&Value:|abc", input.data(), nullptr); break;
    case 3: MessageBox(nullptr, "Just text|on two lines", nullptr, nullptr); break;
    case 4: MessageBox("Many", "%s", nullptr, "A|B [F0]|C [F11:x]|&D [F3:Dee]|E|F", "text|with|bars|from an argument"); break;
    case 5: MessageBox("Sorry", "Could not create C:\\_DAT\\NOTE.ENV", nullptr, "  OK  "); break;
    case 6: MessageBox("Path", "&Path:|%s", input.data(), " OK | Cancel [F9]", longValue); break;
    default: MessageBox("Blank", "|&Field:|   ", input.data(), "!&One [F1:Uno]|&Two [F1:Dos]"); break;
    }
    if (!hasInput)
        return;
    const size_t n = strnlen(input.data(), input.size());
    Require(n < input.size(), "the box's field text has no terminator in the buffer", -1);
    for (size_t i = n + 1; i < input.size(); ++i)
        Require(input[i] == 'Z', "the box wrote past the field's text", -1);
}

// ---- The file selector over the drive tree, with its own template and with a caller's one
// that has an extra button.

DialogItem extraItems[7] = {
    {10, 9, 454, 14, 0, "File to &Open: ", nullptr, IhEdit, sizeof(EditState), nullptr},
    {12, 28, 446, 14, ITEM_TEXT_LEFT, "Directory: ", nullptr, IhLine, sizeof(LineState), nullptr},
    {11, 44, 186, 114, 0, "&Files", nullptr, IhListBox, sizeof(ListState), nullptr},
    {256, 44, 205, 114, 0, "&Directories", nullptr, IhListBox, sizeof(ListState), nullptr},
    {468, 8, 80, 23, ITEM_DEFAULT, "  OK  ", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {468, 37, 80, 21, ITEM_CANCEL, "Cancel", nullptr, IhButton, sizeof(ButtonState), nullptr},
    {468, 66, 80, 21, 0, "&Xtra", nullptr, IhButton, sizeof(ButtonState), nullptr},
};
Dialog extraDialog = {554, 173, 0, 0, 7, extraItems, DefDialogProc, nullptr, nullptr, 0};

void RunSelector(uint8_t shape)
{
    struct Start {
        const char* directory;
        const char* mask;
        Dialog* dialog;
    };
    static const Start starts[] = {
        {"c:\\_dat", "*.ndb", nullptr},
        {"c:\\", "*.*", &extraDialog},
        {"c:\\nowhere", "*.TXT", nullptr},
        {"a:\\", "*.ndb", &extraDialog},
        {"c:\\_dat\\many", "a-mask-longer-than-nineteen-characters*.ndb", nullptr},
        {"c:\\_dat\\deepdir1\\deepdir2\\deepdir3\\deepdir4\\deepdir5\\deepdir6", "*.ndb", &extraDialog},
    };
    const Start& s = starts[shape % (sizeof starts / sizeof starts[0])];
    char before[FS_PATH_SIZE];
    GetCurrentDir(-1, before);
    char result[100];
    std::memset(result, '#', sizeof result);
    const int16_t r = FileSelect("Pick a file", s.directory, s.mask, result, s.dialog);
    char after[FS_PATH_SIZE];
    GetCurrentDir(-1, after);
    Require(std::strcmp(before, after) == 0, "the selector left another current directory", -1);
    Require(r == DLG_ACCEPT || r == DLG_CANCEL || (s.dialog && r == 6), "the selector gave an unknown result", -1);
    for (size_t i = 80; i < sizeof result; ++i)
        Require(result[i] == '#', "the selector wrote past the 80-byte result", -1);
    if (r == DLG_ACCEPT) {
        Require(std::memchr(result, 0, 80) != nullptr, "an accepted path without its terminator", -1);
        Require(result[1] == ':' && result[2] == '\\', "an accepted path without its drive", -1);
    } else {
        for (size_t i = 0; i < 80; ++i)
            Require(result[i] == '#', "a selector that did not accept changed the result", -1);
    }
}

// ---- Once a process: the tree, the display, the pictures, the dialogs the checks walk.

const std::vector<uint8_t>& Picture(uint8_t seed);

Checker& TheChecker()
{
    static Checker* checker = [] {
        BuildTree(World().driveC);
        GraphicsInit(1);
        Picture(0);
        FillClipboard();
        auto* c = new Checker;
        c->Watch(&settingsDialog, "settings");
        c->Watch(&FileSelectDialog, "selector");
        c->Watch(&extraDialog, "selector+extra");
        c->Watch(&listDialog, "list");
        c->Watch(MessageBoxDialog(), "message box");
        c->Watch(BrowseDialog(), "browse");
        return c;
    }();
    return *checker;
}

// A known picture under every dialog, so that a window that does not put it back shows. The
// pictures are made with the world, so that no input allocates what it does not give back.
const std::vector<uint8_t>& Picture(uint8_t seed)
{
    static const std::vector<std::vector<uint8_t>> pictures = [] {
        std::vector<std::vector<uint8_t>> all(256, std::vector<uint8_t>(kScreenBytes));
        for (size_t s = 0; s < all.size(); ++s)
            for (size_t i = 0; i < kScreenBytes; ++i)
                all[s][i] = static_cast<uint8_t>((i * 37 + s) ^ (i >> 7));
        return all;
    }();
    return pictures[seed];
}

void PaintBackground(uint8_t seed)
{
    std::memcpy(TheMachine().Screen().MutableBits(), Picture(seed).data(), kScreenBytes);
}

// Names the rows and byte columns that differ, to tell which window left its mark.
void RequireScreen(const uint8_t* before, long key)
{
    const uint8_t* now = TheMachine().Screen().Bits();
    if (std::memcmp(before, now, kScreenBytes) == 0)
        return;
    int x1 = 80, y1 = 200, x2 = -1, y2 = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 80; ++x)
            if (before[y * 80 + x] != now[y * 80 + x]) {
                x1 = std::min(x1, x * 8), x2 = std::max(x2, x * 8 + 7);
                y1 = std::min(y1, y), y2 = std::max(y2, y);
            }
    std::fprintf(stderr, "key stream: changed pixels in (%d, %d)-(%d, %d)\n", x1, y1, x2, y2);
    Fail("the screen under a closed dialog did not come back", "-", -1, key);
}

void RunOne(Stream& stream, KeyFeed& feed)
{
    const uint8_t mode = stream.Byte();
    const uint8_t shape = stream.Byte();
    if (std::getenv("KEYSTREAM_TRACE"))
        std::fprintf(stderr, "run: mode %d shape %d from key %ld\n", mode % 4, shape, feed.Given());
    PaintBackground(shape);
    std::vector<uint8_t> screen(TheMachine().Screen().Bits(), TheMachine().Screen().Bits() + kScreenBytes);
    switch (mode % 4) {
    case 0: RunSettingsDialog(); break;
    case 1: RunMessageBox(shape); break;
    case 2: RunSelector(shape); break;
    default: RunListDialog(); break;
    }
    TheChecker().Check(feed.Given());
    RequireScreen(screen.data(), feed.Given());
    Require(KeyReady() == 0, "an injected key was left over after a dialog ended", feed.Given());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Checker& checker = TheChecker();
    ResetWorld();
    Stream stream(data, size);
    KeyFeed feed(stream, checker);
    TheMachine().Keys().Clear();
    TheMachine().Keys().SetSource(&feed);
    for (int run = 0; run < kMaxRuns && !feed.Exhausted(); ++run)
        RunOne(stream, feed);
    TheMachine().Keys().SetSource(nullptr);
    FreeConfig();
    // The lines a real run writes at its end would pile up over many inputs.
    LeaveMachineAsFound();
    return 0;
}
