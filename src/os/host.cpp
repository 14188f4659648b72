/*
 * Supplies the two host calls that have no free function behind them, and one shared instance
 * built at first use.
 */
#include "os/host.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace os {

void Host::Pause(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void Host::Tell(const std::string& line)
{
    std::fprintf(stderr, "envtune: %s\n", line.c_str());
    std::fflush(stderr);
}

Host& SystemHost()
{
    static Host host;
    return host;
}

}  // namespace os
