// A long key script piped into the program: every token is checked before the first key, and
// the script is then used to its end.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"

namespace {

ProcessResult RunPiped(Scratch& s, const std::string& script)
{
    const std::string file = s.Temp("keys.txt");
    WriteBytes(file, script);
    ProcessOptions o;
    o.args = {ENVTUNE_BINARY, "--frontend", "headless"};
    o.env = {{"PATH", "/usr/bin:/bin"}, {"ENVTUNE_DRIVES", "C=" + s.Drive()}};
    o.cwd = s.Outside();
    o.stdinFile = file;
    o.timeoutSeconds = 120;
    return RunProcess(o);
}

std::string Tabs(int n)
{
    std::string keys;
    for (int i = 0; i < n; ++i)
        keys += "Tab ";
    return keys;
}

TEST(PipedKeys, ABadTokenAtTheEndOfALongScriptStopsTheRunBeforeItsFirstKey)
{
    Scratch s;
    const std::string before = Tree(s.Drive());
    ProcessResult r = RunPiped(s, "F10 F3 " + Tabs(100000) + "Frobnicate\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "envtune: unknown key script token 'Frobnicate'\n");
    EXPECT_EQ(Tree(s.Drive()), before) << "the keys before the bad token were never used";
}

TEST(PipedKeys, ALongScriptIsUsedToItsEnd)
{
    Scratch s;
    ProcessResult r = RunPiped(s, Tabs(100000) + "F10 F3\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(s.Drive("_DAT/note.env")).size(), 168u) << r.err;
}

}  // namespace
