#include "host/desktop_notice.h"

#include "os/notify.h"

namespace {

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

DesktopNotice NoticeOfWrites(const std::vector<std::string>& written)
{
    DesktopNotice notice;
    std::string noteEnv;
    for (const std::string& path : written) {
        notice.body += (notice.body.empty() ? "wrote " : "\nwrote ") + path;
        if (noteEnv.empty() && EndsWithNoCase(path, "/note.env"))
            noteEnv = path;
        if (notice.showFile.empty())
            notice.showFile = path;
    }
    if (!noteEnv.empty())
        notice.showFile = noteEnv;
    notice.summary = noteEnv.empty() ? "Envtune saved its settings" : "Envtune wrote " + noteEnv;
    return notice;
}

// A notice that cannot be shown is no failure of the run: nothing is said and the status stays.
void NotifyDesktopOfWrites(const std::vector<std::string>& written)
{
    DesktopNotice notice = NoticeOfWrites(written);
    if (!notice.body.empty())
        ShowDesktopNotice(notice);
}
