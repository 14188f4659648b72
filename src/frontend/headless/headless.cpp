#include "frontend/headless/headless.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "machine/screen/framebuffer.h"
#include "machine/notes/host_notes.h"
#include "machine/machine.h"
#include "machine/screen/png.h"
#include "machine/settings/exit_status.h"

HeadlessFrontend::HeadlessFrontend(const Framebuffer& screen, Keyboard& keys, KeyScript script)
    : screen_(screen), keys_(keys), reader_(std::move(script.reader)), fromStandardInput_(script.fromStandardInput)
{
}

HeadlessFrontend::~HeadlessFrontend()
{
    // A source installed in the meantime stays; only this object's own pointer is taken out,
    // before it dangles.
    if (keys_.Source() == this)
        keys_.SetSource(nullptr);
}

const KeyStep* HeadlessFrontend::Ahead()
{
    std::string bad;   // none: every token was known before the run began
    if (!haveNext_)
        haveNext_ = reader_.Next(&next_, &bad) > 0;
    return haveNext_ ? &next_ : nullptr;
}

void HeadlessFrontend::WaitKey()
{
    const KeyStep* step;
    while ((step = Ahead()) && step->kind == KeyStep::SHOT) {
        haveNext_ = false;
        TakeShot(step->file);
    }
    if (!step)
        ExitExhausted();
    haveNext_ = false;
    anyKey_ = true;
    keys_.Push(step->key);
}

void HeadlessFrontend::PollKeys()
{
    if (const KeyStep* step = Ahead(); step && step->kind == KeyStep::KEY) {
        haveNext_ = false;
        anyKey_ = true;
        keys_.Push(step->key);
    }
}

void HeadlessFrontend::ExitExhausted() const
{
    if (!fromStandardInput_)
        std::fputs("envtune: key script exhausted\n", stderr);
    else if (anyKey_)
        std::fputs("envtune: key script exhausted: standard input, where the keys came from, has ended\n", stderr);
    else
        std::fputs("envtune: no keys: with no window and no terminal the keys come from standard input, which "
                   "was empty or closed (pipe a key script in, or give one with --keys or ENVTUNE_KEYS)\n",
                   stderr);
    // Keys that ran out at the "Sorry" box of a failed save: the save is what failed.
    std::exit(HostRunStatus(StatusCode(ExitStatus::KeysExhausted)));
}

void HeadlessFrontend::TakeShot(const std::string& file)
{
    // A shot that cannot be written is reported; the run goes on, as it would for a person.
    std::string error;
    if (!WriteScreenPng(screen_, file, &error)) {
        std::fprintf(stderr, "envtune: shot %s\n", error.c_str());
        HostOutputFailed();
    }
}

namespace {

// What a temporary file took, back in memory, when it can take no more.
std::string TakenBack(std::FILE* spool, size_t size)
{
    std::string text(size, '\0');
    std::rewind(spool);
    text.resize(std::fread(text.data(), 1, size, spool));
    std::fclose(spool);
    return text;
}

// Standard input to its end, in a temporary file where one can be had, else in memory. The
// file is unbuffered, so that what it took is known to the byte when it is full.
ScriptChars StandardInputChars()
{
    std::vector<char> block(1 << 16);
    std::FILE* spool = std::tmpfile();
    if (spool)
        std::setvbuf(spool, nullptr, _IONBF, 0);
    std::string text;
    size_t kept = 0;
    for (size_t got; (got = std::fread(block.data(), 1, block.size(), stdin)) > 0;) {
        if (spool) {
            size_t put = std::fwrite(block.data(), 1, got, spool);
            kept += put;
            if (put == got)
                continue;
            text = TakenBack(spool, kept);
            spool = nullptr;
            text.append(block.data() + put, got - put);
            continue;
        }
        text.append(block.data(), got);
    }
    if (spool) {
        std::rewind(spool);
        return ScriptChars(spool);
    }
    return ScriptChars(std::move(text));
}

}  // namespace

bool ReadKeyScript(const char* script, KeyScript* out, std::string* error)
{
    out->fromStandardInput = script == nullptr;
    out->reader = KeyScriptReader(script ? ScriptChars(std::string(script)) : StandardInputChars());
    KeyStep step;
    std::string bad;
    int got;
    while ((got = out->reader.Next(&step, &bad)) > 0) {
    }
    if (got < 0) {
        *error = "unknown key script token '" + bad + "'";
        return false;
    }
    if (!out->reader.Rewind()) {
        *error = "cannot read the key script again from its temporary file";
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
