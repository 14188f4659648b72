// Message boxes run on the framebuffer behind a recorder, their keys coming from a script
// that takes a picture of the screen each time the box waits for a key.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "msgbox/msgbox.h"
#include "gfx/display.h"
#include "gfx/graph.h"
#include "machine/screen/framebuffer.h"
#include "machine/devices/keyboard.h"
#include "support/machine_fixture.h"
#include "support/recorder.h"
#include "keys/keys.h"

// Hands out its keys one at a time; once they are used up it fails the test and sends Esc
// until the box ends.
class KeyScript : public KeySource {
public:
    void WaitKey() override
    {
        const uint8_t* bits = TheMachine().Screen().Bits();
        shots.emplace_back(bits, bits + Framebuffer::kStride * Framebuffer::kHeight);
        if (next < keys.size()) {
            TheMachine().Keys().Push(keys[next++]);
            return;
        }
        ADD_FAILURE() << "the box wanted more keys than the script has";
        TheMachine().Keys().Push(KEY_ESC);
    }

    std::vector<uint16_t> keys;
    size_t next = 0;
    std::vector<std::vector<uint8_t>> shots;
};

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGraphState();
        ResetKeys();
        ResetDisplayState();
        ASSERT_EQ(GraphicsInit(1), 1);
        TheMachine().Keys().SetSource(&script);
        TheMachine().SetGraphics(&rec);
    }
    void TearDown() override
    {
        TheMachine().SetGraphics(nullptr);
        TheMachine().Keys().SetSource(nullptr);
    }

    void Script(std::vector<uint16_t> keys)
    {
        script.keys = std::move(keys);
        script.next = 0;
        script.shots.clear();
        rec.Clear();
    }
    // A pixel of the screen as it stood when the box first waited for a key.
    int Shown(int x, int y) const
    {
        const std::vector<uint8_t>& bits = script.shots.at(0);
        return (bits[y * Framebuffer::kStride + x / 8] >> (7 - x % 8)) & 1;
    }
    // The labels drawn on the function-key bar, in order.
    std::vector<std::string> BarTexts() const
    {
        std::vector<std::string> texts;
        for (const std::string& call : rec.Calls()) {
            if (call.find(",191,\"") != std::string::npos && call.rfind("Text(", 0) == 0)
                texts.push_back(call);
        }
        return texts;
    }
    bool Drew(const std::string& call) const { return rec.Contains(call); }

    ScopedMachine machine;
    KeyScript script;
    RecordingGraphics rec{&TheMachine().Screen()};
};
