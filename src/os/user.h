// The account the program runs as.
#pragma once
#include <string>

// The account's home folder as the user database has it, for a process started without HOME
// (a service, `env -i`); empty when the account has none there.
std::string AccountHomeFolder();
