/*
 * Feeds a parsed list of key steps to the machine's keyboard and writes screenshots along the way.
 * ReadKeyScript turns text into steps and MakeHeadlessFrontend installs the front end as key
 * source. After that WaitKey and PollKeys share one position in the list, so a step is consumed
 * once, whichever of them takes it.
 */
#include "frontend/headless/headless.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <utility>

#include "machine/screen/framebuffer.h"
#include "machine/machine.h"
#include "machine/screen/png.h"

HeadlessFrontend::HeadlessFrontend(const Framebuffer& screen, Keyboard& keys, KeyScript script)
    : screen_(screen), keys_(keys), steps_(std::move(script.steps)), fromStandardInput_(script.fromStandardInput)
{
}

HeadlessFrontend::~HeadlessFrontend()
{
    // A source installed in the meantime stays; only this object's own pointer is taken out,
    // before it dangles.
    if (keys_.Source() == this)
        keys_.SetSource(nullptr);
}

void HeadlessFrontend::WaitKey()
{
    // Consecutive shots are all taken before the next key is pushed, so they show the screen as it
    // was before that key.
    while (next_ < steps_.size() && steps_[next_].kind == KeyStep::SHOT)
        TakeShot(steps_[next_++].file);
    if (next_ >= steps_.size())
        ExitExhausted();
    keys_.Push(steps_[next_++].key);
}

void HeadlessFrontend::PollKeys()
{
    // Running out of steps does nothing here; the process ends only when WaitKey finds no key.
    if (next_ < steps_.size() && steps_[next_].kind == KeyStep::KEY)
        keys_.Push(steps_[next_++].key);
}

void HeadlessFrontend::ExitExhausted() const
{
    bool anyKey = false;
    // A script of shots alone still counts as having given no keys.
    for (const KeyStep& step : steps_)
        anyKey = anyKey || step.kind == KeyStep::KEY;
    if (!fromStandardInput_)
        std::fputs("envtune: key script exhausted\n", stderr);
    else if (anyKey)
        std::fputs("envtune: key script exhausted: standard input, where the keys came from, has ended\n", stderr);
    else
        std::fputs("envtune: no keys: with no window and no terminal the keys come from standard input, which "
                   "was empty or closed (pipe a key script in, or give one with --keys or ENVTUNE_KEYS)\n",
                   stderr);
    std::exit(3);
}

void HeadlessFrontend::TakeShot(const std::string& file)
{
    // A shot that cannot be written is reported; the run goes on, as it would for a person.
    std::string error;
    if (!WriteScreenPng(screen_, file, &error))
        std::fprintf(stderr, "envtune: shot %s\n", error.c_str());
}

bool ReadKeyScript(const char* script, KeyScript* out, std::string* error)
{
    std::string text;
    out->fromStandardInput = script == nullptr;
    if (script)
        text = script;
    else
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    std::string bad;
    if (!ParseKeyScript(text, &out->steps, &bad)) {
        *error = "unknown key script token '" + bad + "'";
        return false;
    }
    return true;
}

std::unique_ptr<KeySource> MakeHeadlessFrontend(Machine& machine, KeyScript script)
{
    auto frontend = std::make_unique<HeadlessFrontend>(machine.Screen(), machine.Keys(), std::move(script));
    // The keyboard gets a plain pointer while the caller owns the object: destroying the returned
    // front end also unhooks it.
    machine.Keys().SetSource(frontend.get());
    return frontend;
}

std::unique_ptr<KeySource> MakeHeadlessFrontend(Machine& machine, const char* script, std::string* error)
{
    KeyScript keys;
    if (!ReadKeyScript(script, &keys, error))
        return nullptr;
    return MakeHeadlessFrontend(machine, std::move(keys));
}
