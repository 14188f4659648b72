// The recording graphics service that other tests rely on.
#include "machine/screen/framebuffer.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"

namespace {

TEST(RecordingGraphics, LogsEveryCallWithItsArguments)
{
    ScopedMachine machine;
    RecordingGraphics recorder;
    machine->SetGraphics(&recorder);
    // The calls go through the installed machine, not straight to the recorder, so this also shows
    // that SetGraphics took effect.
    GraphicsService& gfx = TheMachine().Graphics();
    const uint8_t pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // With no service behind the recorder only the buffer's address is noted; its bytes are
    // neither read nor written.
    uint8_t image[16] = {};
    gfx.SetMode(6);
    gfx.SetFillPattern(pattern);
    gfx.SetClip(0, 0, 639, 199);
    gfx.Move(-3, 4);
    gfx.Box(1, 30, 40);
    gfx.Line(5, 6);
    gfx.Point(7, 8);
    gfx.Color(1);
    gfx.Rule(3);
    gfx.LineStyle(0xAAAA);
    gfx.SaveImage(1, 2, 3, 4, image);
    gfx.PutImage(0, 1, 2, image);
    gfx.Text(12, 40, "OK");
    // The inner call runs first, so the lookup is logged before the select, which then gets its
    // answer, 0x0A0B0008.
    gfx.FontSelect(gfx.FontLookup(0x0A0B));
    gfx.Scroll(2, 11, 0, 100, 80);
    EXPECT_TRUE(recorder.Equals({"SetMode(6)", "SetFillPattern(55AA55AA55AA55AA)", "SetClip(0,0,639,199)",
                                 "Move(-3,4)", "Box(1,30,40)", "Line(5,6)", "Point(7,8)", "Color(1)", "Rule(3)",
                                 "LineStyle(AAAA)", "SaveImage(1,2,3,4)", "PutImage(0,1,2)", "Text(12,40,\"OK\")",
                                 "FontLookup(0A0B)", "FontSelect(0A0B0008)", "Scroll(2,11,0,100,80)"}));
    // The log leaves buffers out because addresses change from run to run; SaveImage and PutImage
    // each add one here.
    EXPECT_EQ(recorder.Buffers(), (std::vector<const uint8_t*>{image, image}));
    EXPECT_TRUE(recorder.InOrder({"Move(-3,4)", "Text(12,40,\"OK\")"}));
    EXPECT_FALSE(recorder.InOrder({"Text(12,40,\"OK\")", "Move(-3,4)"}));
    // Find gives the index in the log, from 0: four calls come before the box.
    EXPECT_EQ(recorder.Find("Box("), 4);
    EXPECT_EQ(recorder.Count("Font"), 2);
    EXPECT_FALSE(recorder.Equals({"SetMode(6)"}));
    recorder.Clear();
    EXPECT_TRUE(recorder.Calls().empty());
}

TEST(RecordingGraphics, AnswersFontLookupLikeTheFramebuffer)
{
    RecordingGraphics recorder;
    Framebuffer fb;
    // Code tested against the recorder must see the same answers as on the real screen, for
    // unknown fonts as well.
    for (uint16_t font : {0x0A0B, 0x0808, 0x0810, 0x0000})
        EXPECT_EQ(recorder.FontLookup(font), fb.FontLookup(font)) << font;
}

TEST(RecordingGraphics, PassesCallsOnToARealService)
{
    Framebuffer fb;
    RecordingGraphics recorder(&fb);
    recorder.SetMode(6);
    recorder.Move(0, 0);
    // Both corners are included, so the box covers pixels 0 to 7 of row 0, exactly the first byte.
    recorder.Box(1, 7, 0);
    EXPECT_EQ(fb.Bits()[0], 0xFF);
    EXPECT_EQ(recorder.Calls().size(), 3u);
}

}  // namespace
