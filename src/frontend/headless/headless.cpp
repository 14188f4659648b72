#include "frontend/headless/headless.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <utility>

#include "machine/screen/framebuffer.h"
#include "machine/machine.h"
#include "machine/screen/png.h"

HeadlessFrontend::HeadlessFrontend(const Framebuffer& screen, Keyboard& keys, std::vector<KeyStep> steps)
    : screen_(screen), keys_(keys), steps_(std::move(steps))
{
}

HeadlessFrontend::~HeadlessFrontend()
{
    if (keys_.Source() == this)
        keys_.SetSource(nullptr);
}

void HeadlessFrontend::WaitKey()
{
    while (next_ < steps_.size() && steps_[next_].kind == KeyStep::SHOT)
        TakeShot(steps_[next_++].file);
    if (next_ >= steps_.size()) {
        std::fputs("envtune: key script exhausted\n", stderr);
        std::exit(3);
    }
    keys_.Push(steps_[next_++].key);
}

void HeadlessFrontend::PollKeys()
{
    if (next_ < steps_.size() && steps_[next_].kind == KeyStep::KEY)
        keys_.Push(steps_[next_++].key);
}

void HeadlessFrontend::TakeShot(const std::string& file)
{
    // A shot that cannot be written is reported; the run goes on, as it would for a person.
    std::string error;
    if (!WriteScreenPng(screen_, file, &error))
        std::fprintf(stderr, "envtune: shot %s\n", error.c_str());
}

std::unique_ptr<KeySource> MakeHeadlessFrontend(Machine& machine, const char* script, std::string* error)
{
    std::string text;
    if (script)
        text = script;
    else
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    std::vector<KeyStep> steps;
    std::string bad;
    if (!ParseKeyScript(text, &steps, &bad)) {
        *error = "unknown key script token '" + bad + "'";
        return nullptr;
    }
    auto frontend = std::make_unique<HeadlessFrontend>(machine.Screen(), machine.Keys(), std::move(steps));
    machine.Keys().SetSource(frontend.get());
    return frontend;
}
