#include "machine/devices/process.h"

#include "os/process.h"
#include "os/streams.h"

int RunHostProgram(const char* hostPath)
{
    if (!hostPath || !*hostPath)
        return -1;
    // While a front end draws on the terminal, the program's output is kept with standard error
    // rather than written over the picture.
    return os::RunProgram(hostPath, StandardErrorHeld());
}
