// Runs of the built program in the headless front end, each on a drive folder of its own, and
// what tests need to look at the files and screenshots it leaves.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "machine/screen/framebuffer.h"
#include "support/run_program.h"

using EnvList = std::vector<std::pair<std::string, std::string>>;
// The value that removes a setting from a run's environment.
inline const char* const kUnset = "\x01unset";

// A folder of the test's own: drive C: (with an empty _DAT folder) and a folder off the drive,
// removed at the end.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // The program with ENVTUNE_FRONTEND=headless, ENVTUNE_DRIVES=C=<drive>, the key script and
    // the extra settings (kUnset removes one); cwd outside the drive by default.
    ProcessResult Run(const std::string& keys, const EnvList& extra = {}, const std::string& cwd = "",
                      long fileSizeLimit = -1);
    // The same with command-line arguments after the program's name.
    ProcessResult RunArgs(const std::vector<std::string>& args, const std::string& keys, const EnvList& extra = {});

    // Later runs as this user and group; the folders become theirs to enter, the drive and the
    // folder off it theirs to write in.
    void RunAs(int uid, int gid);
    // Later runs as the test's own user again, the folders left as they are.
    void RunAsCaller() { uid_ = gid_ = -1; }
    // Later runs with a file size limit get SIGXFSZ at its default, as a shell's ulimit -f does.
    void DefaultFileSizeSignal() { fileSizeSignal_ = true; }

    // Whether the file off the drive comes to hold `content` within the time.
    bool WaitFile(const std::string& name, const std::string& content, int seconds = 30) const;
    // The screen a headless run shows after the keys, from its screenshot (then removed).
    Framebuffer Shot(const std::string& keys);

    std::string Drive(const std::string& relative = "") const;   // a host path on C:
    std::string Temp(const std::string& name) const;             // a host path off the drive
    const std::string& Outside() const { return outside_; }

private:
    ProcessResult RunWith(const std::vector<std::string>& args, const std::string& keys, const EnvList& extra,
                          const std::string& cwd, long fileSizeLimit);

    std::string base_, drive_, outside_;
    int uid_ = -1, gid_ = -1;
    bool fileSizeSignal_ = false;
};

// Under ENVTUNE_E2E_VALGRIND: the run lost no block and valgrind found no error. Scratch::Run
// checks every run it makes; runs made otherwise can call this themselves.
void ExpectNoLeaks(const ProcessResult& r, const std::string& what);

// The user "nobody" when this process may become it and it may run the program; else false with
// the reason.
bool NobodyCanRun(int* uid, int* gid, std::string* why);

// The box over the settings dialog titled "Sorry" with the message and its one button below.
testing::AssertionResult SorryBoxSays(const Framebuffer& screen, const std::string& message);

// The host file that a DOS name in a drive folder reaches, whatever its case; empty when none.
std::string FindCaseless(const std::string& folder, const std::string& name);
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Every file below a folder, "relative=bytes" lines in path order.
std::string Tree(const std::string& folder);

// What a run says about its files after the end: "envtune: read PATH" and "envtune: wrote PATH"
// lines, from "read PATH" and "wrote PATH" steps.
std::string FileLines(const std::vector<std::string>& steps);
// The lines of a run that saved the defaults from off the drive, on a drive that had no files.
std::string SavedLines(const Scratch& s);

// C:\_DAT\NOTE.ENV as the program found or made it; empty when there is none.
std::string NoteEnvOf(const Scratch& s);

// The 168 bytes of the default settings, laid out from the record's offsets.
std::string DefaultNoteEnv();
// The configuration that saving the defaults into an empty store writes, CR LF on disk.
std::string DefaultConfig();
// Text padded with zeros to a field's size.
std::string Field(const std::string& text, size_t size);
// A little-endian 16-bit number.
std::string Int16(int16_t value);

// A screenshot read back into a framebuffer's bits; false when the PNG cannot be read.
bool LoadShot(const std::string& path, Framebuffer* screen);
bool LoadShotFromMemory(const std::string& png, Framebuffer* screen);

// Whether the text stands at (x, y) exactly as the 10 x 11 font draws it, cells and all;
// inverse for text shown in the background colour on the foreground (title bars).
bool TextAt(const Framebuffer& screen, int x, int y, const std::string& text, bool inverse = false);
// Where on the screen, or within a rectangle of it, the text stands first (rows from the top).
struct Area {
    int x1 = 0, y1 = 0, x2 = Framebuffer::kWidth - 1, y2 = Framebuffer::kHeight - 1;
};
bool FindText(const Framebuffer& screen, const std::string& text, bool inverse = false, Area area = {},
              int* xOut = nullptr, int* yOut = nullptr);
