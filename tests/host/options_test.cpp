// The host's command line: options and environment to settings, or an end with its status and
// message before anything starts.
#include "host/options.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Env = std::map<std::string, std::string>;

// Runs the parser as a program start would, with the name in front, but looks variables up in env,
// so the tester's own environment cannot change a result. The lookup hands out pointers into env,
// which lives at least until the parse returns.
ParsedCommandLine Parse(const std::vector<std::string>& args, const Env& env)
{
    std::vector<std::string> all = {"envtune"};
    all.insert(all.end(), args.begin(), args.end());
    return ParseCommandLine(all, [&](const std::string& name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

// The settings as "VARIABLE=value<-source" lines, sorted by variable.
std::string Listed(const HostOptions& options)
{
    // The arrow is two characters long, so "<---machine" reads as "<-" followed by "--machine",
    // and "<-ENVTUNE_MACHINE" means that the value came from the variable.
    std::string out;
    for (const auto& [variable, v] : options.settings)
        out += variable + "=" + v.value + "<-" + v.shownAs + "\n";
    return out;
}

// Just the beginning of the usage text: the tests compare it as a prefix, so the lines after it
// can change freely.
const char* const kUsageStart = "usage: envtune [-h] [-V] [-q] [--drive L=FOLDER]...";

TEST(CommandLine, OptionsOverrideTheirVariablesAndTheRestComeFromTheEnvironment)
{
    struct Case {
        const char* text;
        std::vector<std::string> args;
        Env env;
        const char* settings;
        bool quiet;
    };
    // The --drive case shows both rules for lists: the options join with a comma into "C=/c,A=/a",
    // and the variable's "C=/x" is replaced, not added to. A plain setting given twice keeps the
    // last value, so --scale 3 and then 4 gives 4. An option with an empty value is still listed,
    // with nothing after its equals sign.
    const Case cases[] = {
        {"nothing given", {}, {}, "", false},
        {"the environment alone", {}, {{"ENVTUNE_MACHINE", "200lx"}, {"ENVTUNE_DRIVES", "C=/c"}},
         "ENVTUNE_DRIVES=C=/c<-ENVTUNE_DRIVES\nENVTUNE_MACHINE=200lx<-ENVTUNE_MACHINE\n", false},
        {"an option beats its variable", {"--machine", "95lx"}, {{"ENVTUNE_MACHINE", "200lx"}},
         "ENVTUNE_MACHINE=95lx<---machine\n", false},
        {"the value after =", {"--machine=desktop"}, {}, "ENVTUNE_MACHINE=desktop<---machine\n", false},
        {"an unambiguous abbreviation", {"--mach", "95lx"}, {}, "ENVTUNE_MACHINE=95lx<---machine\n", false},
        {"a later option wins", {"--scale", "3", "--scale", "4"}, {}, "ENVTUNE_SCALE=4<---scale\n", false},
        {"--drive repeats into one list", {"--drive", "C=/c", "--drive=A=/a"}, {{"ENVTUNE_DRIVES", "C=/x"}},
         "ENVTUNE_DRIVES=C=/c,A=/a<---drive\n", false},
        {"every setting",
         {"--drive", "C=/c", "--machine", "100lx", "--frontend", "headless", "--keys", "F10 F3", "--scale", "16",
          "--pixels", "tall", "--palette", "plain", "--tty-graphics", "sixel"},
         {},
         "ENVTUNE_DRIVES=C=/c<---drive\nENVTUNE_FRONTEND=headless<---frontend\nENVTUNE_KEYS=F10 F3<---keys\n"
         "ENVTUNE_MACHINE=100lx<---machine\nENVTUNE_PALETTE=plain<---palette\nENVTUNE_PIXELS=tall<---pixels\n"
         "ENVTUNE_SCALE=16<---scale\nENVTUNE_TTY_GRAPHICS=sixel<---tty-graphics\n",
         false},
        {"-q", {"-q"}, {}, "", true},
        {"--quiet among settings", {"--frontend", "tty", "--quiet"}, {}, "ENVTUNE_FRONTEND=tty<---frontend\n", true},
        {"an empty window setting counts as unset", {"--palette="}, {}, "ENVTUNE_PALETTE=<---palette\n", false},
        {"a key script is taken as given", {}, {{"ENVTUNE_KEYS", "not checked here"}},
         "ENVTUNE_KEYS=not checked here<-ENVTUNE_KEYS\n", false},
        {"variables the host does not read are left alone", {}, {{"CGAGRAPH", "/bin/true"}}, "", false},
    };
    for (const Case& c : cases) {
        ParsedCommandLine p = Parse(c.args, c.env);
        // Asserted, since the settings of a refused command line are not worth comparing; the
        // parser's message then tells why it was refused.
        ASSERT_TRUE(p.run) << c.text << ": " << p.err;
        // Joined so that one comparison covers both texts: a good command line prints nothing.
        EXPECT_EQ(p.out + p.err, "") << c.text;
        EXPECT_EQ(Listed(p.options), c.settings) << c.text;
        EXPECT_EQ(p.options.quiet, c.quiet) << c.text;
    }
}

TEST(CommandLine, BadOptionsAndValuesEndWithStatusTwoBeforeAnythingStarts)
{
    // The usage flag separates two kinds of mistake. An option or argument that does not fit the
    // command line's form brings the usage after the message; a known setting with an unacceptable
    // value gets its message alone.
    struct Case {
        const char* text;
        std::vector<std::string> args;
        Env env;
        const char* message;   // the first line on standard error
        bool usage;            // followed by the usage
    };
    // A suggestion is made for a close miss: --scael is --scale with two letters out of place,
    // while --sxxxe has three wrong letters and gets none. In -qz the q is accepted and the
    // message names -z alone. Values are judged after options have replaced variables, so a good
    // --palette hides the bad ENVTUNE_PALETTE and the complaint is about the machine. A bad scale
    // is refused even for the headless front end. The message names whichever of option or
    // variable supplied the scale, pixel shape, palette or drawing.
    const Case cases[] = {
        {"unknown long option", {"--colour"}, {}, "envtune: unknown option '--colour'", true},
        {"unknown long option with a value", {"--colour=red"}, {}, "envtune: unknown option '--colour'", true},
        {"unknown short option", {"-x"}, {}, "envtune: unknown option '-x'", true},
        {"unknown letter after a known one", {"-qz"}, {}, "envtune: unknown option '-z'", true},
        {"an ambiguous abbreviation", {"--p", "x"}, {}, "envtune: ambiguous option '--p' (--pixels, --palette)", true},
        {"a mistyped long option: two letters swapped", {"--drvie", "C=/x"}, {},
         "envtune: unknown option '--drvie'; did you mean --drive?", true},
        {"a letter missing", {"--frontnd", "tty"}, {}, "envtune: unknown option '--frontnd'; did you mean --frontend?",
         true},
        {"a letter too many", {"--quiett"}, {}, "envtune: unknown option '--quiett'; did you mean --quiet?", true},
        {"a wrong letter, with a value", {"--palatte=lcd"}, {},
         "envtune: unknown option '--palatte'; did you mean --palette?", true},
        {"two slips", {"--scael", "2"}, {}, "envtune: unknown option '--scael'; did you mean --scale?", true},
        {"three slips are no longer a guess", {"--sxxxe", "2"}, {}, "envtune: unknown option '--sxxxe'", true},
        {"a setting without its value", {"--scale"}, {}, "envtune: option '--scale' needs a value", true},
        {"a flag with a value", {"--quiet=yes"}, {}, "envtune: option '--quiet' takes no value", true},
        {"a stray argument", {"notes.ndb"}, {},
         "envtune: unexpected argument 'notes.ndb' (the program takes no arguments)", true},
        {"a stray argument after the options", {"-q", "--scale", "2", "x"}, {},
         "envtune: unexpected argument 'x' (the program takes no arguments)", true},
        {"a bad scale option", {"--scale", "0"}, {},
         "envtune: --scale must be a whole number from 1 to 16, not \"0\"", false},
        {"a bad scale variable, whatever the front end", {"--frontend", "headless"}, {{"ENVTUNE_SCALE", "0"}},
         "envtune: ENVTUNE_SCALE must be a whole number from 1 to 16, not \"0\"", false},
        {"a bad pixel shape", {"--pixels=wide"}, {}, "envtune: --pixels must be square or tall, not \"wide\"", false},
        {"a bad palette variable", {}, {{"ENVTUNE_PALETTE", "amber"}, {"ENVTUNE_FRONTEND", "tty"}},
         "envtune: ENVTUNE_PALETTE must be lcd or plain, not \"amber\"", false},
        {"a good option hides a bad variable", {"--palette", "lcd", "--machine", "x"}, {{"ENVTUNE_PALETTE", "amber"}},
         "envtune: unknown machine 'x' (100lx, 200lx, 95lx or desktop)", false},
        {"an unknown machine variable", {}, {{"ENVTUNE_MACHINE", "300lx"}},
         "envtune: unknown machine '300lx' (100lx, 200lx, 95lx or desktop)", false},
        {"an empty machine variable", {}, {{"ENVTUNE_MACHINE", ""}},
         "envtune: unknown machine '' (100lx, 200lx, 95lx or desktop)", false},
        {"an unknown drawing as an option", {"--tty-graphics", "ascii"}, {},
         "envtune: --tty-graphics must be auto, sixel, kitty or braille, not \"ascii\"", false},
        {"an unknown drawing in the variable", {}, {{"ENVTUNE_TTY_GRAPHICS", "ascii"}},
         "envtune: ENVTUNE_TTY_GRAPHICS must be auto, sixel, kitty or braille, not \"ascii\"", false},
        {"an unknown front end", {"--frontend", "curses"}, {},
         "envtune: unknown front end 'curses' (sdl, tty or headless)", false},
    };
    for (const Case& c : cases) {
        ParsedCommandLine p = Parse(c.args, c.env);
        EXPECT_FALSE(p.run) << c.text;
        EXPECT_EQ(p.status, 2) << c.text;
        EXPECT_EQ(p.out, "") << c.text;
        // The message is cut at the first newline, so that it can be compared exactly while the
        // usage after it is compared by its beginning.
        std::string first = p.err.substr(0, p.err.find('\n'));
        EXPECT_EQ(first, c.message) << c.text;
        // The extra 1 steps over the newline. The message must end in one, as substr throws when
        // the position lies beyond the end of the text.
        std::string rest = p.err.substr(first.size() + 1);
        if (c.usage)
            EXPECT_EQ(rest.rfind(kUsageStart, 0), 0u) << c.text << ": " << rest;
        else
            EXPECT_EQ(rest, "") << c.text;
    }
}

TEST(CommandLine, HelpAndVersionEndAtOnceWithStatusZero)
{
    struct Case {
        const char* text;
        std::vector<std::string> args;
        const char* starts;
    };
    // Help is given although a stray argument or a bad scale follows it; either of those alone
    // would end with status 2. The version strings end in a newline, so the comparison also shows
    // that nothing follows the number on its line.
    const Case cases[] = {
        {"-h", {"-h"}, kUsageStart},
        {"--help", {"--help"}, kUsageStart},
        {"--help before a stray argument", {"--help", "x"}, kUsageStart},
        {"--help before a bad value", {"--help", "--scale", "0"}, kUsageStart},
        {"-V", {"-V"}, "envtune " ENVTUNE_PROJECT_VERSION "\n"},
        {"--version", {"--version"}, "envtune " ENVTUNE_PROJECT_VERSION "\n"},
    };
    for (const Case& c : cases) {
        // A bad machine in the environment would by itself end with status 2. Status 0 here shows
        // that help and version do not wait for the settings to be checked.
        ParsedCommandLine p = Parse(c.args, {{"ENVTUNE_MACHINE", "bad"}});
        EXPECT_FALSE(p.run) << c.text;
        EXPECT_EQ(p.status, 0) << c.text;
        EXPECT_EQ(p.err, "") << c.text;
        EXPECT_EQ(p.out.rfind(c.starts, 0), 0u) << c.text << ": " << p.out;
    }
}

TEST(CommandLine, TheVersionAndTheHelpSayWhoMadeItAndWhereBugsGo)
{
    // GNU's form: the version, the copyright, the licence, the absence of warranty.
    std::string version = Parse({"--version"}, {}).out;
    std::istringstream lines(version);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    // Four lines are the least that the indexes below need: with a revision line next is 2, and
    // next + 1 reaches the fourth line.
    ASSERT_GE(got.size(), 4u) << version;
    // The first line ends in the version, as scripts read it; a checkout's revision comes next.
    EXPECT_EQ(got[0], "envtune " ENVTUNE_PROJECT_VERSION);
    const size_t next = got[1].rfind("git revision ", 0) == 0 ? 2 : 1;
    EXPECT_EQ(got[next], "Copyright (C) 2026 The Envtune developers");
    EXPECT_EQ(got[next + 1].rfind("License MIT: ", 0), 0u) << got[next + 1];
    // Taken from the back, so lines may stand between the licence and the warranty.
    EXPECT_EQ(got.back(), "There is NO WARRANTY, to the extent permitted by law.");
    std::string help = Parse({"--help"}, {}).out;
    // The newline in front requires the text to begin a line.
    EXPECT_NE(help.find("\nReport bugs to: "), std::string::npos) << help;
    EXPECT_NE(help.find("\nEnvtune home page: <https://"), std::string::npos) << help;
    EXPECT_NE(help.find("window pixels per screen pixel"), std::string::npos) << help;
}

TEST(CommandLine, TheHelpNamesEveryOptionWithItsVariableInLinesThatFit)
{
    ParsedCommandLine p = Parse({"--help"}, {});
    // Options and variables are looked for one by one, so this proves that each is present, not
    // that a variable stands beside its option.
    const char* wanted[] = {"-h, --help", "-V, --version", "-q, --quiet", "--drive L=FOLDER", "(ENVTUNE_DRIVES)",
                            "--machine NAME", "(ENVTUNE_MACHINE)", "--frontend NAME", "(ENVTUNE_FRONTEND)",
                            "--keys SCRIPT", "(ENVTUNE_KEYS)", "--scale N", "(ENVTUNE_SCALE)", "--pixels SHAPE",
                            "(ENVTUNE_PIXELS)", "--palette NAME", "(ENVTUNE_PALETTE)", "--tty-graphics KIND",
                            "(ENVTUNE_TTY_GRAPHICS)", "envtune(1)"};
    for (const char* w : wanted)
        EXPECT_NE(p.out.find(w), std::string::npos) << w << " in\n" << p.out;
    std::istringstream lines(p.out);
    // getline drops the newline, so the 80 counts the line's own characters.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(CommandLine, TheParserRunsAfreshEachTime)
{
    // getopt_long keeps its place in globals; a second parse must not start where the first
    // stopped.
    EXPECT_EQ(Parse({"-x"}, {}).status, 2);
    // After the lone -x the next place to read is index 2. Carried over to this command line, that
    // would be "95lx", and the parser would take it for a stray argument instead of reading
    // --machine.
    ParsedCommandLine p = Parse({"--machine", "95lx"}, {});
    ASSERT_TRUE(p.run) << p.err;
    EXPECT_EQ(Listed(p.options), "ENVTUNE_MACHINE=95lx<---machine\n");
}

TEST(CommandLine, OptionsAndTheEnvironmentBecomeOneValueAndTheEnvironmentStaysAsGiven)
{
    // The last check wants this variable absent from the process. One inherited from the tester's
    // shell would make it fail for no fault of the code.
    unsetenv("ENVTUNE_PALETTE");
    const std::map<std::string, std::string> environment = {{"ENVTUNE_SCALE", "5"}, {"ENVTUNE_PALETTE", "lcd"}};
    ParsedCommandLine p = Parse({"--palette", "plain"}, environment);
    ASSERT_TRUE(p.run) << p.err;
    Settings settings(environment);
    // The settings start as the bare environment, and the parsed options are then laid over them.
    ApplyOptions(p.options, &settings);
    // Get returns a C string, so the texts are compared; EXPECT_EQ would compare the addresses.
    EXPECT_STREQ(settings.Get("ENVTUNE_PALETTE"), "plain");
    EXPECT_EQ(settings.ShownAs("ENVTUNE_PALETTE"), "--palette");
    EXPECT_STREQ(settings.Get("ENVTUNE_SCALE"), "5");
    // No option gave the scale, so it is shown under the variable's own name, which a message
    // about it can then use.
    EXPECT_EQ(settings.ShownAs("ENVTUNE_SCALE"), "ENVTUNE_SCALE");
    // Neither an option nor the environment gives this one; null keeps that apart from a value
    // that is set but empty.
    EXPECT_EQ(settings.Get("ENVTUNE_KEYS"), nullptr);
    // What DOS and child programs see is the user's, without the option.
    EXPECT_STREQ(settings.Environment("ENVTUNE_PALETTE"), "lcd");
    // And the process's own environment is left as it was.
    EXPECT_EQ(std::getenv("ENVTUNE_PALETTE"), nullptr);
}

}  // namespace
