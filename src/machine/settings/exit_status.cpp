#include "machine/settings/exit_status.h"

#include <cstdlib>

void ExitWith(ExitStatus status) { std::exit(StatusCode(status)); }
