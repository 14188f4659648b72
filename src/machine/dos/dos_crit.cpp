// Interrupt 24h: a drive that is not ready (its host folder is missing: no media in a removable
// drive, or a folder taken away) raises a critical error through the current handler.
#include <cstdio>
#include <cstdlib>

#include "machine/dos/dos_internal.h"
#include "machine/settings/exit_status.h"

namespace {
// DOS hands the handler the drive in AL; the handler's signature carries AH and the error, so
// the drive of the error in progress is kept here for the default handler's prompt.
uint8_t critDrive = 0;

// DOS replaces an answer that the error does not allow: Ignore and Retry by Fail, Fail by Abort.
uint8_t AllowedAnswer(uint8_t answer, uint8_t ah)
{
    if (answer == CRIT_IGNORE && !(ah & CRIT_AH_IGNORE))
        answer = CRIT_FAIL;
    if (answer == CRIT_RETRY && !(ah & CRIT_AH_RETRY))
        answer = CRIT_FAIL;
    if (answer == CRIT_FAIL && !(ah & CRIT_AH_FAIL))
        answer = CRIT_ABORT;
    return answer > CRIT_FAIL ? CRIT_ABORT : answer;
}
}  // namespace

uint8_t DosDefaultCritErrHandler(uint8_t ah, uint16_t errorCode)
{
    (void)errorCode;
    std::fprintf(stderr, "Not ready %s drive %c\nAbort%s%s%s?\n", (ah & CRIT_AH_WRITE) ? "writing" : "reading",
                 'A' + critDrive, (ah & CRIT_AH_RETRY) ? ", Retry" : "", (ah & CRIT_AH_IGNORE) ? ", Ignore" : "",
                 (ah & CRIT_AH_FAIL) ? ", Fail" : "");
    return CRIT_FAIL;
}

Dos::Ready Dos::CheckReady(uint8_t drive, bool writing)
{
    for (;;) {
        os::FileInfo info;
        if (host_->PathInfo(drives_[drive].host, true, &info) == 0 && info.kind == os::Kind::Folder)
            return Ready::Yes;
        // Bits 1-2 of AH name the area; 0 (the DOS area) is what a missing disk gives first.
        uint8_t ah = static_cast<uint8_t>(critAnswers_ | (writing ? CRIT_AH_WRITE : 0));
        critDrive = drive;
        CritErrVector handler = critVector_ ? critVector_ : DosDefaultCritErrHandler;
        switch (AllowedAnswer(handler(ah, CRIT_DRIVE_NOT_READY), ah)) {
        case CRIT_IGNORE: return Ready::Ignored;
        case CRIT_RETRY: continue;
        case CRIT_FAIL: return Ready::Failed;
        default:
            std::fflush(nullptr);
            ExitWith(ExitStatus::CriticalAbort);
        }
    }
}
