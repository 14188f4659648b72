#include <string>

#include "envtune_version.h"
#include "host/options.h"

std::string VersionText()
{
    std::string text = std::string("envtune ") + ENVTUNE_VERSION;
    if (*ENVTUNE_GIT_DESCRIBE)
        text += std::string(" (git ") + ENVTUNE_GIT_DESCRIBE + ")";
    return text;
}
