// A long key script piped into the program: every token is checked before the first key, and
// the script is then used to its end.
#include <gtest/gtest.h>

#include <filesystem>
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

// A piped script that runs out says where the keys came from, and that it gave none when it gave
// no key: only white space (CRLF lines, as a Windows editor writes them), or only a shot.
TEST(PipedKeys, ARunOutScriptSaysWhetherStandardInputGaveAnyKey)
{
    const std::string ended = "envtune: key script exhausted: standard input, where the keys came from, has ended\n";
    const std::string none = "envtune: no keys: with no window and no terminal the keys come from standard input, "
                             "which was empty or closed (pipe a key script in, or give one with --keys or "
                             "ENVTUNE_KEYS)\n";
    struct Case {
        const char* text;
        std::string script;
        const std::string& err;
    };
    Scratch s;
    const std::string shot = s.Temp("only.png");
    const Case cases[] = {
        {"keys, then the end", "Tab\r\nTab", ended},
        {"a shot, then keys", "shot=" + s.Temp("first.png") + " Tab", ended},
        {"only white space", " \r\n\t\r\n", none},
        {"only a shot", "shot=" + shot + "\r\n", none},
    };
    for (const Case& c : cases) {
        ProcessResult r = RunPiped(s, c.script);
        EXPECT_EQ(r.status, 3) << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
    }
    EXPECT_TRUE(std::filesystem::exists(shot)) << "the shot was taken before the script ran out";
}

}  // namespace
