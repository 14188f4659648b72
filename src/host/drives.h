// The drive map from the settings, as policy: a setting that cannot be used stops the machine.
#pragma once
#include "machine/settings/settings.h"

class Dos;

// Reads ENVTUNE_DRIVES into the machine's drives and checks their folders; a setting that cannot
// be used stops the machine: "envtune: ..." on standard error, exit status 2. A drive that will
// not be ready gets its line at once, before any front end takes the terminal.
void ConfigureDrivesOrExit(Dos& dos, const Settings& settings);
