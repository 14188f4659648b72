/*
 * Builds one emulated machine for a profile and holds the pointer through which the rest of the
 * process reaches it. The constructor makes the screen, the DOS layer and, except on the desktop
 * profile, the clipboard. Which graphics service answers depends on the profile and on a flag that
 * RunProgram flips, so it can change during a run. InstallMachine has to come before the first
 * TheMachine.
 */
#include "machine/machine.h"

#include <cstdio>
#include <cstdlib>

#include "machine/devices/clipboard.h"
#include "machine/dos/dos.h"
#include "machine/screen/framebuffer.h"
#include "machine/devices/process.h"
#include "os/signals.h"

namespace {
Machine* installed = nullptr;
}

Machine::Machine(Profile profile)
    : profile_(profile),
      screen_(std::make_unique<Framebuffer>()),
      dos_(std::make_unique<Dos>()),
      clipboard_(profile == Profile::Desktop ? nullptr : std::make_unique<ClipboardService>())
{
    // A file grown past the user's size limit fails its write with a reason, not the program.
    os::IgnoreFileSizeSignal();
}

Machine::~Machine()
{
    // Destroying a machine that another has replaced must leave the newer one in place.
    if (installed == this)
        installed = nullptr;
}

void Machine::SetHost(os::Host* host) { dos_->SetHost(host); }

bool Machine::GraphicsLoaded() const
{
    return profile_ != Profile::Desktop || residentLoaded_;
}

// Worked out on each call, so a reference kept across SetGraphics or RunProgram may name the wrong
// service.
GraphicsService& Machine::Graphics()
{
    if (override_)
        return *override_;
    if (GraphicsLoaded())
        return *screen_;
    return absent_;
}

Identification Machine::Identify() const
{
    // BX = "HP" on a palmtop; CX 0101h the 95LX, 0102h the 100LX and 200LX, DH tells them apart.
    switch (profile_) {
    case Profile::Lx95: return {0x4850, 0x0101, 0x0000};
    case Profile::Lx100: return {0x4850, 0x0102, 0x0000};
    case Profile::Lx200: return {0x4850, 0x0102, 0x0100};
    case Profile::Desktop: break;
    }
    return {0x0000, 0x0000, 0x0000};
}

int Machine::RunProgram(const char* path)
{
    int status = RunHostProgram(dos_->HostPathForProgram(path).c_str());
    if (profile_ == Profile::Desktop && status == 0)
        residentLoaded_ = !residentLoaded_;
    return status;
}

Machine& TheMachine()
{
    // A reference cannot be null, so there is nothing to return here; code that may run without a
    // machine asks MachineInstalled first.
    if (!installed) {
        std::fputs("envtune: no machine\n", stderr);
        std::abort();
    }
    return *installed;
}

// Keeps a bare pointer: the caller still owns the machine, and the one replaced is not deleted.
void InstallMachine(Machine* machine) { installed = machine; }
bool MachineInstalled() { return installed != nullptr; }

bool ParseProfile(const std::string& name, Profile* profile)
{
    // The spelling must match exactly, lower case included; an unknown name leaves *profile
    // untouched.
    if (name == "100lx") *profile = Profile::Lx100;
    else if (name == "200lx") *profile = Profile::Lx200;
    else if (name == "95lx") *profile = Profile::Lx95;
    else if (name == "desktop") *profile = Profile::Desktop;
    else return false;
    return true;
}
