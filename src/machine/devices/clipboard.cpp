/*
 * Keeps one finished clip and at most one clip under construction, and serves programs through
 * numbered calls that return a status word. A program opens the clipboard, then either reads the
 * finished clip by handle or builds a new one: owner, then a format, then writes into it, then
 * end. Calls out of that order are refused with a code and change nothing. The host's text is
 * taken in at open and handed back at end, so a clip being read does not change under its reader
 * in between unless the program itself ends a new one.
 */
#include "machine/devices/clipboard.h"

#include <algorithm>
#include <cstring>

namespace {
// The read-size call reports a length in one 16-bit word, so a format holds at most that much.
constexpr size_t kMaxData = 0xFFFF;

const char kHostOwner[] = "host";
constexpr size_t kTraceLength = 32;
const char kTextFormat[] = "TEXT";
}  // namespace

ClipboardService::ClipboardService() = default;
ClipboardService::~ClipboardService() = default;

// Dropping any earlier entry first keeps at most one per function, so the latest result counts and
// CLIP_OK simply lifts the refusal.
void ClipboardService::Refuse(uint16_t function, uint16_t result)
{
    std::erase_if(refusals_, [&](const auto& r) { return r.first == function; });
    if (result != CLIP_OK)
        refusals_.push_back({function, result});
}

uint16_t ClipboardService::Dispatch(uint16_t function, const ClipboardArg* a)
{
    // Recorded before the refusal check and the switch, so refused and unknown codes show in the
    // trace too. Direct calls to the methods do not.
    calls_.push_back(function);
    if (calls_.size() > kTraceLength)
        calls_.pop_front();
    for (const auto& [refused, result] : refusals_) {
        if (refused == function)
            return result;
    }
    switch (function) {
    case CLIP_OPEN: return Open();
    case CLIP_CLOSE: return Close();
    // A far pointer fills one element of the array here, not two, so the indexes count arguments
    // rather than stack words.
    case CLIP_OWNER: return Owner(static_cast<const char*>(a[0].pointer));
    case CLIP_FORMAT: return Format(static_cast<const char*>(a[0].pointer));
    case CLIP_END: return EndClip();
    case CLIP_READ_SIZE:
        return ReadSize(static_cast<const char*>(a[0].pointer), static_cast<uint16_t*>(a[1].pointer),
                        static_cast<uint16_t*>(a[2].pointer));
    case CLIP_WRITE: return Write(a[0].pointer, a[1].word);
    case CLIP_READ_DATA: return ReadData(a[0].word, a[1].word, a[2].pointer, a[3].word);
    default: return CLIP_UNKNOWN;
    }
}

uint16_t ClipboardService::Open()
{
    // One program at a time holds the clipboard.
    if (open_)
        return CLIP_BUSY;
    open_ = true;
    TakeHostText();
    return CLIP_OK;
}

uint16_t ClipboardService::Close()
{
    if (!open_)
        return CLIP_NOT_OPEN;
    // A clip that was begun but never ended is abandoned.
    building_.reset();
    open_ = false;
    return CLIP_OK;
}

uint16_t ClipboardService::Owner(const char* name)
{
    if (!open_)
        return CLIP_NOT_OPEN;
    // Starting again discards an unfinished clip. The finished one stays readable until EndClip.
    building_ = std::make_unique<Clip>();
    building_->owner = name;
    return CLIP_OK;
}

uint16_t ClipboardService::Format(const char* name)
{
    if (!open_)
        return CLIP_NOT_OPEN;
    if (!building_)
        return CLIP_NO_CLIP;
    // A repeated name is not merged: writes go to the newest part, while ReadSize and ClipData
    // find the first.
    building_->parts.push_back(Part{name, {}});
    return CLIP_OK;
}

uint16_t ClipboardService::Write(const void* data, uint16_t count)
{
    if (!open_)
        return CLIP_NOT_OPEN;
    if (!building_)
        return CLIP_NO_CLIP;
    if (building_->parts.empty())
        return CLIP_NO_FORMAT;
    std::string& into = building_->parts.back().data;
    // Cannot wrap, since no part ever grows past kMaxData. With 65000 bytes held, a write of 1000
    // appends 535 and still returns CLIP_OK.
    const size_t room = kMaxData - into.size();
    into.append(static_cast<const char*>(data), std::min<size_t>(count, room));
    return CLIP_OK;
}

uint16_t ClipboardService::EndClip()
{
    if (!open_)
        return CLIP_NOT_OPEN;
    if (!building_)
        return CLIP_NO_CLIP;
    // Must come before ClipData below, which reads the finished clip. Handles given out earlier
    // now index the new clip's parts.
    clip_ = std::move(*building_);
    building_.reset();
    if (host_) {
        if (std::optional<std::string> text = ClipData(kTextFormat))
            host_->Set(*text);
    }
    return CLIP_OK;
}

uint16_t ClipboardService::ReadSize(const char* format, uint16_t* handle, uint16_t* length)
{
    if (!open_)
        return CLIP_NOT_OPEN;
    for (size_t i = 0; i < clip_.parts.size(); ++i) {
        if (clip_.parts[i].format == format) {
            // A handle names a format of the current clip; 0 names none.
            *handle = static_cast<uint16_t>(i + 1);
            *length = static_cast<uint16_t>(clip_.parts[i].data.size());
            return CLIP_OK;
        }
    }
    return CLIP_NO_FORMAT;
}

uint16_t ClipboardService::ReadData(uint16_t handle, uint16_t offset, void* dest, uint16_t count)
{
    if (!open_)
        return CLIP_NOT_OPEN;
    if (handle == 0 || handle > clip_.parts.size())
        return CLIP_BAD_HANDLE;
    const std::string& data = clip_.parts[handle - 1].data;
    // With 10 bytes held, offset 8 and count 5 copy 2 bytes. An offset at or past the end copies
    // none and still succeeds, so the caller has to rely on the length from ReadSize.
    if (offset < data.size())
        std::memcpy(dest, data.data() + offset, std::min<size_t>(count, data.size() - offset));
    return CLIP_OK;
}

std::optional<std::string> ClipboardService::ClipData(const char* format) const
{
    for (const Part& part : clip_.parts) {
        if (part.format == format)
            return part.data;
    }
    return std::nullopt;
}

// The host's text becomes the clip when it differs from the clip's own text, so a clip this
// machine made keeps its other formats while the host still holds the same text.
void ClipboardService::TakeHostText()
{
    if (!host_)
        return;
    std::optional<std::string> text = host_->Get();
    if (!text || ClipData(kTextFormat) == text)
        return;
    // Keeps the length within the 16 bits that ReadSize reports.
    if (text->size() > kMaxData)
        text->resize(kMaxData);
    clip_ = Clip{kHostOwner, {Part{kTextFormat, std::move(*text)}}};
}
