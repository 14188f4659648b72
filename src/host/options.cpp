#include "host/options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "frontend/sdl/sdl_settings.h"
#include "frontend/tty/tty_settings.h"
#include "machine/machine.h"
#include "machine/settings/exit_status.h"
#include "os/options.h"

namespace {

using Check = bool (*)(const std::string& variable, const char* value, const std::string& shownAs,
                       std::string* error);

bool CheckMachine(const std::string&, const char* value, const std::string&, std::string* error)
{
    Profile profile;
    if (ParseProfile(value, &profile))
        return true;
    *error = std::string("unknown machine '") + value + "' (100lx, 200lx, 95lx or desktop)";
    return false;
}

bool CheckFrontend(const std::string&, const char* value, const std::string&, std::string* error)
{
    for (const char* name : {"sdl", "tty", "headless"})
        if (std::strcmp(value, name) == 0)
            return true;
    *error = std::string("unknown front end '") + value + "' (sdl, tty or headless)";
    return false;
}

// The terminal view's parser checks its drawing's name; its message names the variable, which
// becomes the option when the value came from one.
bool CheckTtyGraphics(const std::string& variable, const char* value, const std::string& shownAs, std::string* error)
{
    TtySettings settings;
    if (ParseTtySettings(value, nullptr, nullptr, &settings, error))
        return true;
    if (error->rfind(variable, 0) == 0)
        error->replace(0, variable.size(), shownAs);
    return false;
}

#if defined(ENVTUNE_HAVE_TTY)
const char kFrontends[] = "sdl, tty or headless";
#else
const char kFrontends[] = "sdl (the window) or headless";
#endif

struct SettingOption {
    const char* name;       // the long option
    const char* variable;   // the environment variable it overrides
    const char* argument;   // the value's name in the usage
    bool repeatable;        // values joined with commas, as the variable lists them
    Check check;            // null: the value is taken as given
    const char* help;
};

// One line per machine setting. A new setting's option is one more line here: its value is
// checked by `check` before anything starts and reaches the part that reads the variable
// through the settings value (ApplyOptions), so that part needs no change.
const SettingOption kSettingOptions[] = {
    {"drive", "ENVTUNE_DRIVES", "L=FOLDER", true, nullptr, "drive L: on a host folder, repeatable"},
    {"machine", "ENVTUNE_MACHINE", "NAME", false, CheckMachine, "100lx, 200lx, 95lx or desktop"},
    {"frontend", "ENVTUNE_FRONTEND", "NAME", false, CheckFrontend, kFrontends},
    {"keys", "ENVTUNE_KEYS", "SCRIPT", false, nullptr, "the headless front end's key script"},
    {"scale", "ENVTUNE_SCALE", "N", false, CheckSdlSetting, "window pixels per screen pixel, 1-16"},
    {"pixels", "ENVTUNE_PIXELS", "SHAPE", false, CheckSdlSetting, "square or tall"},
    {"palette", "ENVTUNE_PALETTE", "NAME", false, CheckSdlSetting, "lcd or plain"},
    {"tty-graphics", "ENVTUNE_TTY_GRAPHICS", "KIND", false, CheckTtyGraphics, "auto, sixel, kitty or braille"},
};

struct FlagOption {
    const char* name;
    char letter;
    const char* help;
};
const FlagOption kFlagOptions[] = {
    {"help", 'h', "this text"},
    {"version", 'V', "the version"},
    {"quiet", 'q', "no \"wrote\" and \"read\" lines after the program"},
};

constexpr int kFirstSetting = 256;   // getopt_long's value for the first setting option

// What the help describes, by the program this is: the Windows build has no terminal view, so
// its option is taken (a script written for Linux runs alike) but not offered.
#if defined(ENVTUNE_HAVE_TTY)
const char kWaysIn[] = "a window, a terminal view or a key script";
const char kMoreHelp[] = " See envtune(1).";
bool Offered(const SettingOption&) { return true; }
#else
const char kWaysIn[] = "a window or a key script. envtunew.exe beside this program is\n"
                       "the same without a console, for the Start menu: it shows its messages in a\n"
                       "message box";
const char kMoreHelp[] = "\nSee README.txt beside the program.";
bool Offered(const SettingOption& s) { return std::strcmp(s.name, "tty-graphics") != 0; }
#endif

std::string UsageLine()
{
    std::string line = "usage: envtune", row = line;
    std::vector<std::string> words;
    for (const FlagOption& f : kFlagOptions)
        words.push_back(std::string("[-") + f.letter + "]");
    for (const SettingOption& s : kSettingOptions)
        if (Offered(s))
            words.push_back(std::string("[--") + s.name + " " + s.argument + "]" + (s.repeatable ? "..." : ""));
    for (const std::string& word : words) {
        if (row.size() + 1 + word.size() > 79) {
            line += "\n             ";
            row = "             ";
        }
        line += " " + word;
        row += " " + word;
    }
    return line + "\n";
}

std::string HelpText()
{
    std::string text = UsageLine() +
                       "\nSets up the NoteTaker of an HP 100LX/200LX palmtop (C:\\_DAT\\NOTE.ENV) in an\n"
                       "emulated palmtop: " + kWaysIn + ".\n\n";
    auto row = [&](std::string left, const std::string& help) {
        left.resize(left.size() < 26 ? 26 : left.size() + 1, ' ');
        text += left + help + "\n";
    };
    for (const FlagOption& f : kFlagOptions)
        row(std::string("  -") + f.letter + ", --" + f.name, f.help);
    for (const SettingOption& s : kSettingOptions)
        if (Offered(s))
            row(std::string("      --") + s.name + " " + s.argument, std::string(s.help) + " (" + s.variable + ")");
    text += std::string("\nEach option overrides the environment variable in brackets.") + kMoreHelp + "\n\n" +
            BugReportText();
    return text;
}

ParsedCommandLine Stop(int status, std::string out, std::string err)
{
    ParsedCommandLine result;
    result.status = status;
    result.out = std::move(out);
    result.err = std::move(err);
    return result;
}

ParsedCommandLine UsageError(const std::string& message)
{
    return Stop(StatusCode(ExitStatus::BadSetting), "", "envtune: " + message + "\n" + UsageLine());
}

std::vector<os::LongOption> LongOptions()
{
    std::vector<os::LongOption> options;
    for (const FlagOption& f : kFlagOptions)
        options.push_back({f.name, false, f.letter});
    for (size_t i = 0; i < std::size(kSettingOptions); ++i)
        options.push_back({kSettingOptions[i].name, true, kFirstSetting + static_cast<int>(i)});
    return options;
}

// Edits between two words, a swap of neighbours counting as one ("drvie" is one from "drive").
size_t Distance(const std::string& a, const std::string& b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        for (size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0) {
                d[i][j] = i + j;
                continue;
            }
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// "; did you mean --drive?" for a long option within two edits of one, the nearest first.
std::string Suggestion(const std::string& written)
{
    std::string name = written.substr(2), best;
    size_t bestDistance = 3;
    for (const os::LongOption& o : LongOptions())
        if (Distance(name, o.name) < bestDistance) {
            bestDistance = Distance(name, o.name);
            best = o.name;
        }
    return best.empty() || name.size() < 3 ? "" : "; did you mean --" + best + "?";
}

// The message for an option turned away: the step names a long option by its code (a flag given
// "--help=x", a setting missing its value), a short option by its letter, and an unknown long
// option by 0; written is the argument as given.
std::string Refused(int c, int optopt, const std::string& written)
{
    std::string longOption = written;
    longOption = longOption.substr(0, longOption.find('='));
    bool isLong = optopt == 0 || optopt >= kFirstSetting;
    for (const FlagOption& f : kFlagOptions)
        isLong = isLong || optopt == f.letter;
    std::string option = isLong ? longOption : std::string("-") + static_cast<char>(optopt);
    if (c == ':')
        return "option '" + option + "' needs a value";
    if (optopt != 0 && isLong)
        return "option '" + option + "' takes no value";
    std::string matches;
    for (const os::LongOption& o : LongOptions())
        if (isLong && std::strncmp(o.name, option.c_str() + 2, option.size() - 2) == 0)
            matches += std::string(matches.empty() ? "" : ", ") + "--" + o.name;
    if (matches.find(',') != std::string::npos)
        return "ambiguous option '" + option + "' (" + matches + ")";
    return "unknown option '" + option + "'" + (isLong ? Suggestion(option) : "");
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const EnvironmentLookup& environment)
{
    std::string shortOptions;
    for (const FlagOption& f : kFlagOptions)
        shortOptions += f.letter;
    std::vector<std::string> operands;
    const std::vector<os::OptionStep> steps = os::ReadOptions(args, shortOptions, LongOptions(), &operands);

    ParsedCommandLine result;
    for (const os::OptionStep& step : steps) {
        const int c = step.code;
        if (c == 'h')
            return Stop(StatusCode(ExitStatus::Normal), HelpText(), "");
        if (c == 'V')
            return Stop(StatusCode(ExitStatus::Normal), VersionNotice(), "");
        if (c == 'q') {
            result.options.quiet = true;
        } else if (c == '?' || c == ':') {
            return UsageError(Refused(c, step.refused, step.written));
        } else {
            const SettingOption& s = kSettingOptions[c - kFirstSetting];
            SettingValue& v = result.options.settings[s.variable];
            v.value = v.fromOption && s.repeatable ? v.value + "," + step.value : step.value;
            v.shownAs = std::string("--") + s.name;
            v.fromOption = true;
        }
    }
    if (!operands.empty())
        return UsageError("unexpected argument '" + operands.front() + "' (the program takes no arguments)");

    for (const SettingOption& s : kSettingOptions) {
        auto it = result.options.settings.find(s.variable);
        if (it == result.options.settings.end()) {
            const char* value = environment(s.variable);
            if (!value)
                continue;
            it = result.options.settings.emplace(s.variable, SettingValue{value, s.variable, false}).first;
        }
        std::string error;
        if (s.check && !s.check(s.variable, it->second.value.c_str(), it->second.shownAs, &error))
            return Stop(StatusCode(ExitStatus::BadSetting), "", "envtune: " + error + "\n");
    }
    result.run = true;
    return result;
}

void ApplyOptions(const HostOptions& options, Settings* settings)
{
    for (const auto& [variable, setting] : options.settings)
        if (setting.fromOption)
            settings->SetOption(variable, setting.value, setting.shownAs);
}
