/*
 * Builds the version and bug-report texts from string macros; the notice extends the version text,
 * so both name the same version.
 */
#include <string>

#include "envtune_version.h"
#include "host/options.h"

std::string VersionText()
{
    // GNU's form: the first line ends in the version; the revision goes below it.
    std::string text = std::string("envtune ") + ENVTUNE_VERSION;
    // An empty describe string begins with its terminator, so no revision line is added.
    if (*ENVTUNE_GIT_DESCRIBE)
        text += std::string("\ngit revision ") + ENVTUNE_GIT_DESCRIBE;
    return text;
}

std::string VersionNotice()
{
    return VersionText() +
           "\nCopyright (C) 2026 The Envtune developers\n"
           "License MIT: <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string BugReportText()
{
    return std::string("Report bugs to: ") + ENVTUNE_BUG_ADDRESS + "\nEnvtune home page: <" + ENVTUNE_HOMEPAGE + ">\n";
}
