// The window front end as a module that the program loads from beside itself: a copy of the
// program without it carries on without a window unless one was asked for by name, and a run
// without a window never loads SDL.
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
        const char* mention;   // in the one line on standard error; null: nothing of the window
    };
    // A display that is named but never reached: without the module nothing tries it.
    const Case cases[] = {
        {"asked for by name", {{"DISPLAY", ":4711"}, {"ENVTUNE_FRONTEND", "sdl"}}, 2, "envtune-sdl.so"},
        {"chosen by the program", {{"DISPLAY", ":4711"}}, 0, nullptr},
    };
    for (const Case& c : cases) {
        Scratch s;
        fs::create_directories(s.Temp("bin"));
        std::string copy = s.Temp("bin") + "/envtune";
        fs::copy_file(ENVTUNE_BINARY, copy);
        ProcessResult r = RunCopy(s, copy, c.env);
        EXPECT_EQ(r.status, c.status) << c.text << ": " << r.err;
        if (c.mention) {
            EXPECT_EQ(r.err.rfind("envtune: front end 'sdl' cannot be loaded: ", 0), 0u) << c.text << ": " << r.err;
            EXPECT_NE(r.err.find(c.mention), std::string::npos) << c.text << ": " << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.text << ": one line: " << r.err;
            EXPECT_EQ(NoteEnvOf(s), "") << c.text << ": the program did not start";
        } else {
            EXPECT_EQ(r.err.find("sdl"), std::string::npos) << c.text << ": not a word of the window: " << r.err;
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
