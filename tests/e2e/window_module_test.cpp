// The window front end as a module that the program loads from beside itself: a copy of the
// program without it says so in one line and carries on without a window unless one was asked
// for by name, and a run without a window never loads SDL.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e.h"

namespace fs = std::filesystem;

namespace {

ProcessResult RunCopy(const Scratch& s, const std::string& program, const EnvList& extra)
{
    ProcessOptions o;
    o.args = {program};
    o.env = {{"PATH", "/usr/bin:/bin"}, {"HOME", s.Temp("home")}, {"ENVTUNE_DRIVES", "C=" + s.Drive()},
             {"ENVTUNE_KEYS", "F10 F3"}};
    o.env.insert(o.env.end(), extra.begin(), extra.end());
    o.cwd = s.Outside();
    o.leakCheck = false;
    return RunProcess(o);
}

TEST(WindowModule, WithoutTheModuleOnlyAWindowAskedForStops)
{
    struct Case {
        const char* text;
        EnvList env;
        int status;
        const char* start;     // the line on standard error before the module's name
        const char* end;       // and after it
    };
    // A display that is named but never reached: without the module nothing tries it.
    const Case cases[] = {
        {"asked for by name", {{"DISPLAY", ":4711"}, {"ENVTUNE_FRONTEND", "sdl"}}, 2,
         "envtune: front end 'sdl' cannot be loaded: ", ")\n"},
        {"chosen by the program", {{"DISPLAY", ":4711"}}, 0, "envtune: cannot open a window on display :4711: ",
         "); carrying on with the key script\n"},
    };
    for (const Case& c : cases) {
        Scratch s;
        fs::create_directories(s.Temp("bin"));
        std::string copy = s.Temp("bin") + "/envtune";
        fs::copy_file(ENVTUNE_BINARY, copy);
        ProcessResult r = RunCopy(s, copy, c.env);
        EXPECT_EQ(r.status, c.status) << c.text << ": " << r.err;
        std::string line = r.err.substr(0, r.err.find('\n') + 1);
        std::string module = "envtune-sdl.so is not installed (looked in " + s.Temp("bin") + " and " +
                             s.Temp("lib/envtune");
        EXPECT_EQ(line, c.start + module + c.end) << c.text;
        if (c.status == 2) {
            EXPECT_EQ(r.err, line) << c.text << ": one line";
            EXPECT_EQ(NoteEnvOf(s), "") << c.text << ": the program did not start";
        } else {
            EXPECT_EQ(r.err, line + SavedLines(s)) << c.text << ": one line, then the run's own";
            EXPECT_EQ(NoteEnvOf(s), DefaultNoteEnv()) << c.text << ": the key script ran";
        }
    }
}

TEST(WindowModule, AHeadlessRunLoadsNoSdl)
{
    Scratch s;
    // The dynamic linker names every library it loads.
    ProcessResult r = RunCopy(s, ENVTUNE_BINARY, {{"ENVTUNE_FRONTEND", "headless"}, {"LD_DEBUG", "files"}});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.err.find("libpng"), std::string::npos) << "the linker's list is there: " << r.err;
    EXPECT_EQ(r.err.find("libSDL2"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("envtune-sdl"), std::string::npos) << r.err;
}

}  // namespace
