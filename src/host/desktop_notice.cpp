#include "host/desktop_notice.h"

#include "os/notify.h"

namespace {

// Folds A to Z in text only, so end must be given in lower case.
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

DesktopNotice NoticeOfRun(const std::vector<std::string>& written, const std::vector<std::string>& screenshots)
{
    DesktopNotice notice;
    if (written.empty() && screenshots.empty())
        return notice;
    std::string noteEnv;
    for (const std::string& path : written) {
        notice.body += (notice.body.empty() ? "wrote " : "\nwrote ") + path;
        if (noteEnv.empty() && EndsWithNoCase(path, "/note.env"))
            noteEnv = path;
        if (notice.showFile.empty())
            notice.showFile = path;
    }
    for (const std::string& path : screenshots)
        notice.body += (notice.body.empty() ? "" : "\n") + ("screenshot written to " + path);
    if (!noteEnv.empty())
        notice.showFile = noteEnv;
    else if (written.empty() && !screenshots.empty())
        notice.showFile = screenshots.back();
    notice.summary = !noteEnv.empty()       ? "Envtune wrote " + noteEnv
                     : !written.empty()      ? "Envtune saved its settings"
                     : screenshots.size() == 1 ? "Envtune saved a screenshot"
                                               : "Envtune saved " + std::to_string(screenshots.size()) + " screenshots";
    return notice;
}

// A notice that cannot be shown is no failure of the run: nothing is said and the status stays.
void NotifyDesktopOfRun(const std::vector<std::string>& written, const std::vector<std::string>& screenshots)
{
    DesktopNotice notice = NoticeOfRun(written, screenshots);
    if (!notice.body.empty())
        ShowDesktopNotice(notice);
}
