// The host's command line: the machine settings as options, each overriding the environment
// variable of the same meaning, plus help, version and quiet. The DOS program itself takes no
// options; it only ever sees its argument 0.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "machine/settings/settings.h"

// A machine setting's value and where it came from, for messages ("--scale" or "ENVTUNE_SCALE").
struct SettingValue {
    std::string value;
    std::string shownAs;
    bool fromOption = false;
};

struct HostOptions {
    std::map<std::string, SettingValue> settings;   // by variable name; only the settings given
    bool quiet = false;
};

// What the command line asks for: run with the options, or end at once with a status and the
// text for standard output (help, version) or standard error (a usage error).
struct ParsedCommandLine {
    bool run = false;
    int status = 0;
    std::string out;
    std::string err;
    HostOptions options;
};

using EnvironmentLookup = std::function<const char*(const std::string& name)>;

// Reads the options the GNU way and takes the variables the options leave unset from the
// environment; checks every value that can be checked before the machine starts. A bad option,
// a stray argument or a value that cannot be used gives status 2 with "envtune: ..." lines.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const EnvironmentLookup& environment);

// Lays the values given as options over the environment the settings hold: the one value the
// machine and the front ends get.
void ApplyOptions(const HostOptions& options, Settings* settings);

// "envtune VERSION" and, built from a checkout, a line "git revision <describe>".
std::string VersionText();
// What --version prints: that line, the copyright, the licence and the absence of warranty.
std::string VersionNotice();
// --help's last lines: where to report bugs and the home page, as the packager set them.
std::string BugReportText();
