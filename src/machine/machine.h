// The emulated palmtop: one object serves the process. host/ builds it before the program
// starts; tests build their own and put it in place with InstallMachine.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "machine/screen/graphics.h"
#include "machine/devices/keyboard.h"
#include "machine/settings/settings.h"

class Framebuffer;
class Dos;
class ClipboardService;
namespace os {
class Host;
}

enum class Profile { Lx100, Lx200, Lx95, Desktop };

// Registers of the identification call (interrupt 15h, AX = 4DD4h).
struct Identification {
    uint16_t bx, cx, dx;
};

class Machine {
public:
    explicit Machine(Profile profile = Profile::Lx100);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Profile GetProfile() const { return profile_; }

    // What interrupt 5Fh reaches now: a test's recorder when one is put in place, else the
    // framebuffer's service when it is built in or the resident driver is loaded, else nothing.
    GraphicsService& Graphics();
    void SetGraphics(GraphicsService* service) { override_ = service; }
    Framebuffer& Screen() { return *screen_; }
    bool GraphicsLoaded() const;

    // What the host read at start; the front ends and DOS's environment lookup read it here.
    const Settings& GetSettings() const { return settings_; }
    void SetSettings(Settings settings) { settings_ = std::move(settings); }

    Keyboard& Keys() { return keys_; }
    Dos& DosDrives() { return *dos_; }
    // The host that the DOS layer's files, listings, locks and signal holds go through (see
    // os/host.h): the system's own unless a test puts its own in place; null puts it back.
    void SetHost(os::Host* host);
    ClipboardService* Clipboard() { return clipboard_.get(); }   // null where there is none
    Identification Identify() const;

    // Runs a program directly (never through a shell) and waits: the status, or -1 when it
    // could not be started. On the desktop profile, a run of the resident driver's program that
    // ends with status 0 loads the driver, or unloads it when it was loaded.
    int RunProgram(const char* path);

private:
    Profile profile_;
    Settings settings_;
    std::unique_ptr<Framebuffer> screen_;
    std::unique_ptr<Dos> dos_;
    std::unique_ptr<ClipboardService> clipboard_;
    Keyboard keys_;
    AbsentGraphics absent_;
    GraphicsService* override_ = nullptr;
    bool residentLoaded_ = false;
};

Machine& TheMachine();
void InstallMachine(Machine* machine);   // null removes it
bool MachineInstalled();

// Machine profile by name ("100lx", "200lx", "95lx", "desktop"); false for an unknown name.
bool ParseProfile(const std::string& name, Profile* profile);
