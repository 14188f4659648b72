// The host: reads the machine settings once, boots the machine, picks a front end and runs the
// program with its DOS argument 0. A setting that cannot be used stops the machine here.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/settings.h"
#include "frontend/headless/headless.h"
#include "frontend/headless/keyscript.h"
#include "host/options.h"
#include "machine/dos/dos.h"
#include "machine/host_notes.h"
#include "machine/machine.h"

#if defined(ENVTUNE_HAVE_SDL)
#include "frontend/sdl/sdl_loader.h"
#endif
#if __has_include("frontend/tty/tty_frontend.h")
#include "frontend/tty/tty_frontend.h"
#define ENVTUNE_HAVE_TTY 1
#endif

namespace {

[[noreturn]] void BadSetting(const std::string& message)
{
    std::fprintf(stderr, "envtune: %s\n", message.c_str());
    std::exit(2);
}

// The command line has checked the name.
Profile MachineProfile()
{
    Profile profile = Profile::Lx100;
    if (const char* name = std::getenv("ENVTUNE_MACHINE"))
        ParseProfile(name, &profile);
    return profile;
}

bool Built(const std::string& name)
{
#if defined(ENVTUNE_HAVE_SDL)
    if (name == "sdl") return true;
#endif
#if defined(ENVTUNE_HAVE_TTY)
    if (name == "tty") return true;
#endif
    return name == "headless";
}

// The terminal when the program has one, else the key script.
std::string WithoutWindow()
{
    if (Built("tty") && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return "tty";
    return "headless";
}

// The front end asked for by name, or the first that can work here.
std::string FrontendName()
{
    if (const char* name = std::getenv("ENVTUNE_FRONTEND")) {
        if (!Built(name))
            BadSetting(std::string("front end '") + name + "' is not built in");
        return name;
    }
#if defined(ENVTUNE_HAVE_SDL)
    if (SdlWindowAvailable()) return "sdl";
#endif
    return WithoutWindow();
}

std::unique_ptr<KeySource> StartFrontend(const std::string& name, Machine& machine, [[maybe_unused]] bool named)
{
    std::string error;
    std::unique_ptr<KeySource> frontend;
    if (name == "headless") {
        frontend = MakeHeadlessFrontend(machine, std::getenv("ENVTUNE_KEYS"), &error);
        if (!frontend) ExitBadKeyScript(error);
        return frontend;
    }
#if defined(ENVTUNE_HAVE_SDL)
    // Without a display SDL would try the console's screen, which is not what was asked for.
    if (name == "sdl" && !SdlWindowAvailable()) BadSetting(SdlWindowUnavailable());
    if (name == "sdl") frontend = OpenSdlWindow(machine, &error);
    // A window nobody asked for that cannot open (a display that refuses us) is no reason to
    // stop: the program carries on the way it would without a display.
    if (name == "sdl" && !frontend && !named) {
        std::fprintf(stderr, "envtune: no window (%s)\n", error.c_str());
        return StartFrontend(WithoutWindow(), machine, true);
    }
#endif
#if defined(ENVTUNE_HAVE_TTY)
    if (name == "tty") frontend = MakeTtyFrontend(machine, &error);
#endif
    if (!frontend) BadSetting(error);
    return frontend;
}

std::string HostExecutable(const char* argv0)
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(argv0 ? argv0 : "") : exe.string();
}

std::string HostWorkingDirectory()
{
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

}  // namespace

int main(int argc, char** argv)
{
    ParsedCommandLine command = ParseCommandLine(std::vector<std::string>(argv, argv + argc),
                                                 [](const std::string& name) { return std::getenv(name.c_str()); });
    std::fputs(command.out.c_str(), stdout);
    std::fputs(command.err.c_str(), stderr);
    if (!command.run)
        return command.status;
    // From here on an option is its variable: the window and child programs read it there.
    ExportOptions(command.options);
    SilenceInfoNotes(command.options.quiet);
    // Registered before any front end registers its own shutdown, so it runs after it: the
    // lines come once the terminal is restored and the window closed.
    std::atexit(FlushHostNotes);

    Machine machine(MachineProfile());
    std::string frontendName = FrontendName();
    auto drives = command.options.settings.find("ENVTUNE_DRIVES");
    ConfigureDrivesOrExit(machine.DosDrives(),
                          drives == command.options.settings.end() ? "ENVTUNE_DRIVES" : drives->second.shownAs);
    InstallMachine(&machine);

    std::string argument0 = machine.DosDrives().Argument0(HostExecutable(argc > 0 ? argv[0] : nullptr));
    machine.DosDrives().SetStartDirectory(HostWorkingDirectory());

    // Declared after the machine, so it is gone before the keyboard it feeds.
    std::unique_ptr<KeySource> frontend = StartFrontend(frontendName, machine, std::getenv("ENVTUNE_FRONTEND") != nullptr);

    char* dosArgv[] = {argument0.data(), nullptr};
    int status = ProgramMain(1, dosArgv);
    // The program ends with 0 after a save as after none; a script learns of a failed one here.
    return status == 0 && HostSaveFailed() ? HOST_SAVE_FAILED_STATUS : status;
}
