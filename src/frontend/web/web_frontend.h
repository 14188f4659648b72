// The web front end: the palmtop's screen on the page's canvas and its text in the page's live
// regions, its keyboard from the page's
// keyboard events, its clipboard from the page's copy, cut and paste events. The program's key
// read sleeps (Asyncify) until the page hands over a key.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "frontend/screen_changes.h"
#include "machine/devices/clipboard.h"
#include "machine/devices/keyboard.h"

class Machine;

class WebFrontend final : public KeySource, public ClipboardHost {
public:
    explicit WebFrontend(Machine& machine);
    ~WebFrontend() override;
    WebFrontend(const WebFrontend&) = delete;
    WebFrontend& operator=(const WebFrontend&) = delete;

    void WaitKey() override;
    void PollKeys() override;
    std::optional<std::string> Get() override;
    void Set(const std::string& bytes) override;

    // What the page's event handlers hand over, pushed onto the machine's key queue.
    int KeyDown(const char* key, const char* code, int modifiers);
    void ClipboardKey(int which);

private:
    void Present();
    void PresentText();

    Machine& machine_;
    ScreenChanges changes_;
    std::string lines_, focus_;   // the screen's text as the page last had it
    uint64_t drawn_ = 0;          // the screen's strings as far as the page had them
};
