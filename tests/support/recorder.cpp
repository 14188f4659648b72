/*
 * Turns each graphics call into one line of text, appends it to a log, and then passes the call on
 * if a real service was given. Without one, the calls that return something answer by themselves.
 * Buffer addresses are kept in a list of their own, in call order. The searches at the end work on
 * the logged text alone, so the exact format written here is what tests compare with.
 */
#include "support/recorder.h"

#include <cstdio>

namespace {

// The arguments all arrive as long, so a format must use %ld or %lX. Those a format does not use
// are ignored, and the result is cut at 127 characters.
std::string Format(const char* format, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d, e);
    return text;
}

bool KnownFont(uint16_t font) { return font == 0x0A0B || font == 0x0808; }

}  // namespace

uint16_t RecordingGraphics::SetMode(uint8_t mode)
{
    Log(Format("SetMode(%lX)", mode));
    // Without a service behind it, the mode asked for is reported as the mode set.
    return forward_ ? forward_->SetMode(mode) : mode;
}

void RecordingGraphics::SetFillPattern(const uint8_t* pattern)
{
    std::string call = "SetFillPattern(";
    // Exactly 8 bytes are read, so the pattern must have that many. Two digits each keep the
    // zeros: 5 is logged as 05.
    for (int i = 0; i < 8; ++i)
        call += Format("%02lX", pattern[i]);
    Log(call + ")");
    if (forward_)
        forward_->SetFillPattern(pattern);
}

void RecordingGraphics::SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    Log(Format("SetClip(%ld,%ld,%ld,%ld)", x1, y1, x2, y2));
    if (forward_)
        forward_->SetClip(x1, y1, x2, y2);
}

void RecordingGraphics::Box(uint8_t fill, int16_t x, int16_t y)
{
    Log(Format("Box(%ld,%ld,%ld)", fill, x, y));
    if (forward_)
        forward_->Box(fill, x, y);
}

void RecordingGraphics::Line(int16_t x, int16_t y)
{
    Log(Format("Line(%ld,%ld)", x, y));
    if (forward_)
        forward_->Line(x, y);
}

void RecordingGraphics::Point(int16_t x, int16_t y)
{
    Log(Format("Point(%ld,%ld)", x, y));
    if (forward_)
        forward_->Point(x, y);
}

void RecordingGraphics::Move(int16_t x, int16_t y)
{
    Log(Format("Move(%ld,%ld)", x, y));
    if (forward_)
        forward_->Move(x, y);
}

void RecordingGraphics::Color(uint8_t colour)
{
    Log(Format("Color(%ld)", colour));
    if (forward_)
        forward_->Color(colour);
}

void RecordingGraphics::Rule(uint8_t rule)
{
    Log(Format("Rule(%ld)", rule));
    if (forward_)
        forward_->Rule(rule);
}

void RecordingGraphics::LineStyle(uint16_t pattern)
{
    Log(Format("LineStyle(%04lX)", pattern));
    if (forward_)
        forward_->LineStyle(pattern);
}

void RecordingGraphics::SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer)
{
    Log(Format("SaveImage(%ld,%ld,%ld,%ld)", x1, y1, x2, y2));
    // Only the pointer is kept, so the buffer's contents at the time of the call cannot be looked
    // up later.
    buffers_.push_back(buffer);
    if (forward_)
        forward_->SaveImage(x1, y1, x2, y2, buffer);
}

void RecordingGraphics::PutImage(uint8_t rule, int16_t x, int16_t y, const uint8_t* buffer)
{
    Log(Format("PutImage(%ld,%ld,%ld)", rule, x, y));
    buffers_.push_back(buffer);
    if (forward_)
        forward_->PutImage(rule, x, y, buffer);
}

void RecordingGraphics::Text(int16_t x, int16_t y, const char* text)
{
    // The string is joined on outside Format, so its length is not limited and a percent sign in
    // it does no harm. It must not be null, and quotes inside it are not escaped.
    Log(Format("Text(%ld,%ld,\"", x, y) + text + "\")");
    if (forward_)
        forward_->Text(x, y, text);
}

uint32_t RecordingGraphics::FontLookup(uint16_t font)
{
    Log(Format("FontLookup(%04lX)", font));
    if (forward_)
        return forward_->FontLookup(font);
    // The font goes in the high word and 8 in the low one: 0x0808 gives 0x08080008. An unknown
    // font gives 0.
    return KnownFont(font) ? (static_cast<uint32_t>(font) << 16) | 8 : 0;
}

void RecordingGraphics::FontSelect(uint32_t address)
{
    Log(Format("FontSelect(%08lX)", static_cast<long>(address)));
    if (forward_)
        forward_->FontSelect(address);
}

void RecordingGraphics::Scroll(uint8_t dir, uint16_t distance, uint16_t si, int16_t x2, int16_t y2)
{
    Log(Format("Scroll(%ld,%ld,%ld,%ld,%ld)", dir, distance, si, x2, y2));
    if (forward_)
        forward_->Scroll(dir, distance, si, x2, y2);
}

// Returns the index of the first call at or after from that starts with prefix, or -1, also when
// from is past the end. An empty prefix matches every call.
int RecordingGraphics::Find(const std::string& prefix, size_t from) const
{
    for (size_t i = from; i < calls_.size(); ++i)
        if (calls_[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

int RecordingGraphics::Count(const std::string& prefix) const
{
    int n = 0;
    // Each search starts one past the last hit. After a hit on the final call it starts at the
    // log's size, finds nothing and ends the loop.
    for (int i = Find(prefix); i >= 0; i = Find(prefix, i + 1))
        ++n;
    return n;
}

bool RecordingGraphics::Contains(const std::string& call) const
{
    for (const std::string& c : calls_)
        if (c == call)
            return true;
    return false;
}

std::string RecordingGraphics::Joined(size_t from) const
{
    std::string text;
    // The space goes before every call but the first one shown, which is at from and not at 0.
    for (size_t i = from; i < calls_.size(); ++i)
        text += (i > from ? " " : "") + calls_[i];
    return text;
}

::testing::AssertionResult RecordingGraphics::Equals(const std::vector<std::string>& want, size_t from) const
{
    // The start is held to the log's size, as an iterator past the end would be undefined; a from
    // beyond it compares an empty list.
    std::vector<std::string> got(calls_.begin() + std::min(from, calls_.size()), calls_.end());
    if (got == want)
        return ::testing::AssertionSuccess();
    std::string wanted;
    for (const std::string& w : want)
        wanted += (wanted.empty() ? "" : " ") + w;
    return ::testing::AssertionFailure() << "calls: " << Joined(from) << "\n want: " << wanted;
}

::testing::AssertionResult RecordingGraphics::InOrder(const std::vector<std::string>& want) const
{
    // This position only moves forward, so other calls may lie between the wanted ones, but none
    // may come earlier than the one before it.
    size_t at = 0;
    for (const std::string& w : want) {
        while (at < calls_.size() && calls_[at] != w)
            ++at;
        if (at == calls_.size())
            return ::testing::AssertionFailure() << "no " << w << " in order in: " << Joined();
        // Stepping past the match makes a call count once: wanting the same line twice needs two
        // such calls in the log.
        ++at;
    }
    return ::testing::AssertionSuccess();
}
