#include "host/drives.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/dos/dos.h"
#include "machine/settings/exit_status.h"

void ConfigureDrivesOrExit(Dos& dos, const Settings& settings)
{
    const std::string shownAs = settings.ShownAs("ENVTUNE_DRIVES");
    std::string error;
    std::vector<std::string> notReady;
    if (!dos.Configure(settings.Get("ENVTUNE_DRIVES"), &error, shownAs, settings) ||
        !dos.CheckDriveFolders(shownAs, &error, &notReady)) {
        std::fprintf(stderr, "envtune: %s\n", error.c_str());
        std::exit(static_cast<int>(ExitStatus::BadSetting));
    }
    for (const std::string& line : notReady)
        std::fprintf(stderr, "envtune: %s\n", line.c_str());
}
