// A desktop notification, for a person who started the program from a menu and never sees its
// standard error: the freedesktop notification service on the session's D-Bus.
#pragma once
#include <string>

struct DesktopNotice {
    std::string summary;
    std::string body;        // plain text; escaped where the server reads markup
    std::string showFile;    // a host file whose folder an action opens, where the server has actions
};

enum class NoticeResult {
    Shown,
    NoService,   // no session bus named, or no notification service on it: nobody to tell
    Failed,      // the bus or the service refused: *why says how
};

// Shows the notice on the bus that DBUS_SESSION_BUS_ADDRESS names. The D-Bus library is loaded
// only here, so a machine without a desktop needs none of it. With an action to offer, a
// helper process stays behind the program's end until the notice is closed or its action
// taken (then the file's folder opens), at most ten minutes.
NoticeResult ShowDesktopNotice(const DesktopNotice& notice, std::string* why);
