// A desktop notification, for a person who started the program from a menu and never sees its
// standard error: the freedesktop notification service on the session's D-Bus.
#pragma once
#include <string>

struct DesktopNotice {
    std::string summary;
    std::string body;        // plain text; escaped where the server reads markup
    std::string showFile;    // a host file whose folder an action opens, where the server has actions
};

// Shows the notice on the bus that DBUS_SESSION_BUS_ADDRESS names; false when it could not be
// shown (no bus, no service, a service that fails, refuses or does not answer within a few
// seconds), which changes nothing else in the run. The D-Bus library is loaded only here, so a
// machine without a desktop needs none of it. With an action to offer (from a process of one
// thread only), a helper process stays behind the program's end until the notice is closed or
// its action taken (then the file's folder opens), at most ten minutes.
bool ShowDesktopNotice(const DesktopNotice& notice);
