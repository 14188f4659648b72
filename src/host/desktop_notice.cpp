#include "host/desktop_notice.h"

#include <cstdio>

#include "os/notify.h"

namespace {

const char kWrote[] = "wrote ";

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    if (text.size() < end.size())
        return false;
    for (size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != end[i])
            return false;
    }
    return true;
}

}  // namespace

DesktopNotice NoticeOfWrites(const std::vector<std::string>& wroteLines)
{
    DesktopNotice notice;
    std::string noteEnv;
    for (const std::string& line : wroteLines) {
        if (line.rfind(kWrote, 0) != 0)
            continue;
        std::string path = line.substr(sizeof kWrote - 1);
        notice.body += (notice.body.empty() ? "" : "\n") + line;
        // The host's separator before the name: a slash, or a backslash in a Windows path.
        if (noteEnv.empty() && (EndsWithNoCase(path, "/note.env") || EndsWithNoCase(path, "\\note.env")))
            noteEnv = path;
        if (notice.showFile.empty())
            notice.showFile = path;
    }
    if (!noteEnv.empty())
        notice.showFile = noteEnv;
    notice.summary = noteEnv.empty() ? "Envtune saved its settings" : "Envtune wrote " + noteEnv;
    return notice;
}

void NotifyDesktopOfWrites(const std::vector<std::string>& notes)
{
    DesktopNotice notice = NoticeOfWrites(notes);
    if (notice.body.empty())
        return;
    std::string why;
    if (ShowDesktopNotice(notice, &why) == NoticeResult::Failed)
        std::fprintf(stderr, "envtune: no desktop notification: %s\n", why.c_str());
}
