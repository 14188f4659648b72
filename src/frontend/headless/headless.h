// The headless front end: keys from a key script, screenshots on request, and the end of the
// program when the script runs out.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "frontend/headless/keyscript.h"
#include "machine/devices/keyboard.h"

class Framebuffer;
class Machine;

// A key script ready to run, every token of it known, and where it came from, for the line
// when it runs out.
struct KeyScript {
    KeyScriptReader reader{ScriptChars(std::string())};
    bool fromStandardInput = false;
};

class HeadlessFrontend final : public KeySource {
public:
    HeadlessFrontend(const Framebuffer& screen, Keyboard& keys, KeyScript script);
    ~HeadlessFrontend() override;
    HeadlessFrontend(const HeadlessFrontend&) = delete;
    HeadlessFrontend& operator=(const HeadlessFrontend&) = delete;

    // Takes the shots that come first, then pushes the next key; with none left:
    // "envtune: key script exhausted" on standard error and exit status 3 (for keys from standard
    // input, a line that says so, and when it gave none, that it was empty or closed).
    void WaitKey() override;
    // A typist types ahead, so the next key counts as arrived, unless a shot comes first: the
    // shot waits for the program to wait for a key, and so do the keys after it.
    void PollKeys() override;

    bool AtEnd() { return !Ahead(); }

private:
    // The next step, read ahead of its use; null at the end.
    const KeyStep* Ahead();
    void TakeShot(const std::string& file);
    [[noreturn]] void ExitExhausted() const;

    const Framebuffer& screen_;
    Keyboard& keys_;
    KeyScriptReader reader_;
    bool fromStandardInput_;
    KeyStep next_{};
    bool haveNext_ = false;
    bool anyKey_ = false;
};

// The script in ENVTUNE_KEYS's value, or standard input read to its end when that is null
// (kept in a temporary file, not in memory); false with "unknown key script token 'XYZ'" in
// *error for a token it does not know. Every token is checked before the machine is set up, so
// that a bad script changes nothing on disk; the steps are then read again as they are used.
bool ReadKeyScript(const char* script, KeyScript* out, std::string* error);

// The front end over the machine's screen and keyboard, put in place as the keyboard's key
// source.
std::unique_ptr<KeySource> MakeHeadlessFrontend(Machine& machine, KeyScript script);

// ReadKeyScript and MakeHeadlessFrontend in one: null with the message when the script has a
// bad token, for the caller to hand to ExitBadKeyScript before the program starts.
std::unique_ptr<KeySource> MakeHeadlessFrontend(Machine& machine, const char* script, std::string* error);
