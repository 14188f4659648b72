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

class HeadlessFrontend final : public KeySource {
public:
    HeadlessFrontend(const Framebuffer& screen, Keyboard& keys, std::vector<KeyStep> steps);
    ~HeadlessFrontend() override;
    HeadlessFrontend(const HeadlessFrontend&) = delete;
    HeadlessFrontend& operator=(const HeadlessFrontend&) = delete;

    // Takes the shots that come first, then pushes the next key; with none left:
    // "envtune: key script exhausted" on standard error and exit status 3.
    void WaitKey() override;
    // A typist types ahead, so the next key counts as arrived, unless a shot comes first: the
    // shot waits for the program to wait for a key, and so do the keys after it.
    void PollKeys() override;

    size_t Remaining() const { return steps_.size() - next_; }

private:
    void TakeShot(const std::string& file);

    const Framebuffer& screen_;
    Keyboard& keys_;
    std::vector<KeyStep> steps_;
    size_t next_ = 0;
};

// The front end over the machine's screen and keyboard, put in place as the keyboard's key
// source. The script is ENVTUNE_KEYS's value, or null to read standard input to its end.
// Null with "unknown key script token 'XYZ'" in *error when the script has a bad token: the
// caller hands that to ExitBadKeyScript before the program starts.
std::unique_ptr<KeySource> MakeHeadlessFrontend(Machine& machine, const char* script, std::string* error);
