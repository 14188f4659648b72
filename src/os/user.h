// The account the program runs as.
#pragma once
#include <string>

// The account's home folder as the user database has it, for a process started without HOME
// (a service, `env -i`); empty when the account has none there.
std::string AccountHomeFolder();

// The folder the user keeps pictures in (Windows's Pictures, the desktop's XDG pictures
// folder); empty where there is none.
std::string PicturesFolder();
