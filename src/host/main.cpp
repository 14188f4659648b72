// The host: reads the machine settings once, boots the machine, picks a front end and runs the
// program with its DOS argument 0. A setting that cannot be used stops the machine here.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/settings.h"
#include "frontend/headless/headless.h"
#include "frontend/headless/keyscript.h"
#include "host/desktop_notice.h"
#include "host/drives.h"
#include "host/options.h"
#include "host/out_of_memory.h"
#include "machine/dos/dos.h"
#include "machine/notes/host_notes.h"
#include "machine/machine.h"
#include "machine/settings/exit_status.h"
#include "os/process.h"
#include "os/streams.h"

#if defined(ENVTUNE_HAVE_SDL)
#include "frontend/sdl/sdl_loader.h"
#endif
#if defined(ENVTUNE_HAVE_TTY)
#include "frontend/tty/tty_frontend.h"
#endif

namespace {

[[noreturn]] void BadSetting(const std::string& message)
{
    std::fprintf(stderr, "envtune: %s\n", message.c_str());
    ExitWith(ExitStatus::BadSetting);
}

// The command line has checked the name.
Profile MachineProfile(const Settings& settings)
{
    Profile profile = Profile::Lx100;
    if (const char* name = settings.Get("ENVTUNE_MACHINE"))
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

// The terminal when the program has one, else the key script. Keys typed at a terminal whose
// output goes elsewhere (`envtune > out`) would be read as a key script without a word.
std::string WithoutWindow(const Settings& settings)
{
    if (Built("tty") && os::IsTerminal(0) && os::IsTerminal(1)) return "tty";
    if (os::IsTerminal(0) && !settings.Get("ENVTUNE_KEYS"))
        BadSetting("standard output is not a terminal, so there is no terminal view, and keys typed here would be "
                   "read as a key script: run envtune without redirecting its output, or give it a key script "
                   "(--keys, ENVTUNE_KEYS, or piped into it)");
    return "headless";
}

#if defined(ENVTUNE_HAVE_SDL)
// A window nobody asked for that cannot open is no reason to stop, but worth one line: the
// program carries on the way it would without a display.
std::string WithoutWindow(const Settings& settings, std::string reason)
{
    const std::string prefix = "cannot open the window: ";
    if (reason.rfind(prefix, 0) == 0)
        reason.erase(0, prefix.size());
    std::string next = WithoutWindow(settings);
    std::fprintf(stderr, "envtune: cannot open a window on display %s: %s; carrying on %s\n",
                 SdlDisplayName(settings).c_str(), reason.c_str(), next == "tty" ? "in the terminal" : "with the key script");
    return next;
}
#endif

// The front end asked for by name, or the first that can work here.
std::string FrontendName(const Settings& settings)
{
    if (const char* name = settings.Get("ENVTUNE_FRONTEND")) {
#if !defined(ENVTUNE_HAVE_TTY)
        // Only the Windows build goes without the terminal view.
        if (std::string(name) == "tty")
            BadSetting("front end 'tty' (the terminal view) is not available on Windows; use the window: --frontend sdl");
#endif
        if (!Built(name))
            BadSetting(std::string("front end '") + name + "' is not built in");
        return name;
    }
#if defined(ENVTUNE_HAVE_SDL)
    if (SdlWindowAvailable(settings)) return "sdl";
    if (!SdlDisplayName(settings).empty()) return WithoutWindow(settings, SdlWindowFailure(settings));
#endif
    return WithoutWindow(settings);
}

// Read before the default drive is made, so that a mistyped token changes nothing on disk.
KeyScript ReadKeyScriptOrExit(const Settings& settings)
{
    KeyScript keys;
    std::string error;
    if (!ReadKeyScript(settings.Get("ENVTUNE_KEYS"), &keys, &error)) ExitBadKeyScript(error);
    return keys;
}

std::unique_ptr<KeySource> StartFrontend(const std::string& name, Machine& machine, [[maybe_unused]] bool named,
                                         std::optional<KeyScript> keys)
{
    std::string error;
    std::unique_ptr<KeySource> frontend;
    const Settings& settings = machine.GetSettings();
    if (name == "headless") return MakeHeadlessFrontend(machine, keys ? std::move(*keys) : ReadKeyScriptOrExit(settings));
#if defined(ENVTUNE_HAVE_SDL)
    // Without a display SDL would try the console's screen, which is not what was asked for.
    if (name == "sdl" && !SdlWindowAvailable(settings)) BadSetting(SdlWindowUnavailable(settings));
    if (name == "sdl") frontend = OpenSdlWindow(machine, &error);
    if (name == "sdl" && !frontend && !named) return StartFrontend(WithoutWindow(settings, error), machine, true, std::nullopt);
#endif
#if defined(ENVTUNE_HAVE_TTY)
    if (name == "tty") frontend = MakeTtyFrontend(machine, &error);
#endif
    if (!frontend) BadSetting(error);
    return frontend;
}

std::string HostExecutable(const char* argv0)
{
    std::string exe = os::ProgramPath();
    return exe.empty() ? std::string(argv0 ? argv0 : "") : exe;
}

std::string HostWorkingDirectory()
{
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string() : cwd.string();
}

// The help or the version where standard output takes no text (a full disk, a closed descriptor)
// is a failure the caller must learn of, with the system's reason.
bool WroteStandardOutput(const std::string& text)
{
    errno = 0;
    if (std::fputs(text.c_str(), stdout) != EOF && std::fflush(stdout) == 0)
        return true;
    std::fprintf(stderr, "envtune: write error: %s\n", std::strerror(errno ? errno : EIO));
    return false;
}

bool desktopNotice = false;

// The end of every run that gets as far as the machine: the host's lines, then the same
// "wrote" lines and the window's screenshots on the desktop where nobody reads standard error
// (a run from the menu).
void EndOfRun()
{
    std::vector<std::string> wrote = HostNotedPaths(NoteKind::Info, "wrote ");
    std::vector<std::string> shots = HostNotedPaths(NoteKind::Desktop, "screenshot written to ");
    FlushHostNotes();
    if (desktopNotice)
        NotifyDesktopOfRun(wrote, shots);
}

}  // namespace

int main(int argc, char** argv)
{
    // The environment is read here once; what the machine and the front ends get is a value.
    Settings settings(os::Environment());
    ParsedCommandLine command = ParseCommandLine(std::vector<std::string>(argv, argv + argc),
                                                 [&settings](const std::string& name) { return settings.Environment(name); });
    std::fputs(command.err.c_str(), stderr);
    if (!command.out.empty() && !WroteStandardOutput(command.out))
        return StatusCode(ExitStatus::OutputFailed);
    if (!command.run)
        return command.status;
    SilenceInfoNotes(command.options.quiet);
    // Registered before any front end registers its own shutdown, so it runs after it: the
    // lines come once the terminal is restored and the window closed.
    desktopNotice = !command.options.quiet && !os::IsTerminal(2);
    std::atexit(EndOfRun);

    ApplyOptions(command.options, &settings);
    Machine machine(MachineProfile(settings));
    machine.SetSettings(settings);
    std::string frontendName = FrontendName(settings);
    std::optional<KeyScript> keys;
    if (frontendName == "headless") keys = ReadKeyScriptOrExit(settings);
    ConfigureDrivesOrExit(machine.DosDrives(), settings);
    InstallMachine(&machine);
    EndRunsOutOfMemoryAsThePalmtopDoes();

    std::string argument0 = machine.DosDrives().Argument0(HostExecutable(argc > 0 ? argv[0] : nullptr));
    machine.DosDrives().SetStartDirectory(HostWorkingDirectory());

    // Declared after the machine, so it is gone before the keyboard it feeds.
    std::unique_ptr<KeySource> frontend =
        StartFrontend(frontendName, machine, settings.Get("ENVTUNE_FRONTEND") != nullptr, std::move(keys));

    char* dosArgv[] = {argument0.data(), nullptr};
    int status = ProgramMain(1, dosArgv);
    // The program ends with 0 after a save as after none; a script learns of a failed one here.
    return HostRunStatus(status);
}
