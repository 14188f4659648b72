/*
 * These helpers give a test its own temporary folder, run the built program in it and read back
 * what it left. Run and RunArgs both end in RunWith, which builds the environment, starts the
 * process and checks valgrind's findings; the user set by RunAs applies only to later runs. Files
 * are compared as byte strings against the expected layouts built here. Screenshots are decoded
 * into a one-bit Framebuffer, and text is found in them by rendering it in the same font and
 * comparing pixels.
 */
#include "e2e/e2e.h"

#include "support/temp_drive.h"

#include <png.h>
#include <pwd.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

Scratch::Scratch()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X's inside the string itself, so
    // pattern holds the real folder name afterwards.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/envtune-e2e-XXXXXX";
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "no temporary folder";
    base_ = pattern;
    drive_ = base_ + "/c";
    outside_ = base_ + "/outside";
    fs::create_directories(drive_ + "/_DAT");
    fs::create_directories(outside_);
}

Scratch::~Scratch()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    if (!base_.empty())
        fs::remove_all(base_, ec);
}

std::string Scratch::Drive(const std::string& relative) const
{
    return relative.empty() ? drive_ : drive_ + "/" + relative;
}

// Makes later runs use this user. mkdtemp creates the base folder with mode 0700, so it must be
// opened for the other user to pass through. Only folders that exist now change owner: create the
// subdirectories first, and note that files keep their owner, as the base folder does.
void Scratch::RunAs(int uid, int gid)
{
    uid_ = uid;
    gid_ = gid;
    EXPECT_EQ(chmod(base_.c_str(), 0755), 0) << base_;
    auto give = [&](const std::string& path) {
        EXPECT_EQ(chown(path.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)), 0) << path;
    };
    std::error_code ec;
    for (const std::string& folder : {drive_, outside_}) {
        give(folder);
        for (const auto& e : fs::recursive_directory_iterator(folder, ec))
            if (e.is_directory(ec))
                give(e.path().string());
    }
}

// Tries the change of user in a forked child, since giving up the superuser's rights in the test
// process itself would affect every later test. The child's exit status tells the reasons apart: 1
// for a failed change, 2 for a program nobody cannot execute. On failure *why gets the text for
// the caller.
bool NobodyCanRun(int* uid, int* gid, std::string* why)
{
    const struct passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        *why = "no user nobody";
        return false;
    }
    if (geteuid() != 0 && geteuid() != nobody->pw_uid) {
        *why = "neither the superuser nor nobody: cannot become nobody";
        return false;
    }
    *uid = static_cast<int>(nobody->pw_uid);
    *gid = static_cast<int>(nobody->pw_gid);
    // The same steps as the runner's child, and the program within nobody's reach.
    pid_t pid = fork();
    if (pid == 0) {
        bool ok = BecomeNobody();
        // _exit skips the exit handlers and the flushing of buffers the child inherited, which
        // would otherwise print the parent's pending output twice.
        _exit(!ok ? 1 : access(ENVTUNE_BINARY, X_OK) != 0 ? 2 : 0);
    }
    // The value -1 does not read as a normal exit, so a failed fork or wait is reported with the
    // second message.
    int status = -1;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = WIFEXITED(status) && WEXITSTATUS(status) == 2 ? "nobody cannot run " ENVTUNE_BINARY
                                                              : "this process cannot become nobody";
        return false;
    }
    return true;
}

// Finds the message first and then looks for the title and the button relative to it, so the same
// words elsewhere on the screen do not count. With the message at y = 100, the 11-row title must
// lie within rows 80 to 99 and the button within rows 111 to 150.
testing::AssertionResult SorryBoxSays(const Framebuffer& screen, const std::string& message)
{
    int x = 0, y = 0;
    if (!FindText(screen, message, false, {}, &x, &y))
        return testing::AssertionFailure() << "no \"" << message << "\" on the screen";
    if (!FindText(screen, "Sorry", true, {x - 10, y - 20, x + 360, y - 1}))
        return testing::AssertionFailure() << "no title \"Sorry\" above \"" << message << "\"";
    // The box's one button has the focus, so it shows inverted.
    if (!FindText(screen, "  OK  ", true, {x - 10, y + 11, x + 360, y + 50}))
        return testing::AssertionFailure() << "no OK button below \"" << message << "\"";
    return testing::AssertionSuccess();
}

std::string Scratch::Temp(const std::string& name) const { return base_ + "/" + name; }

ProcessResult Scratch::Run(const std::string& keys, const EnvList& extra, const std::string& cwd,
                               long fileSizeLimit)
{
    return RunWith({}, keys, extra, cwd, fileSizeLimit);
}

ProcessResult Scratch::RunArgs(const std::vector<std::string>& args, const std::string& keys, const EnvList& extra)
{
    return RunWith(args, keys, extra, "", -1);
}

// The program sees only the variables listed here, never the tester's own environment. An entry in
// extra replaces the default of the same name, and the value kUnset removes it without a
// replacement.
ProcessResult Scratch::RunWith(const std::vector<std::string>& args, const std::string& keys, const EnvList& extra,
                               const std::string& cwd, long fileSizeLimit)
{
    // HOME points into the test's folder, so a default drive could never reach a real one.
    EnvList env = {{"PATH", "/usr/bin:/bin"},
                   {"HOME", base_},
                   {"ENVTUNE_FRONTEND", "headless"},
                   {"ENVTUNE_DRIVES", "C=" + drive_},
                   {"ENVTUNE_KEYS", keys}};
    for (const auto& setting : extra) {
        auto it = std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == setting.first; });
        if (it != env.end())
            env.erase(it);
        if (setting.second != kUnset)
            env.push_back(setting);
    }
    ProcessOptions o;
    o.args = {ENVTUNE_BINARY};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = env;
    // By default the program starts in a folder beside the drive, not on it.
    o.cwd = cwd.empty() ? outside_ : cwd;
    o.fileSizeLimit = fileSizeLimit;
    o.fileSizeSignal = fileSizeSignal_;
    // Valgrind writes files of its own at its start, which a limit with SIGXFSZ at its default
    // would end before the program has any say.
    o.leakCheck = !(fileSizeSignal_ && fileSizeLimit >= 0);
    o.uid = uid_;
    o.gid = gid_;
    ProcessResult r = RunProcess(o);
    ExpectNoLeaks(r, "keys '" + keys + "'");
    return r;
}

// Does nothing unless the run was under valgrind. Lost blocks are looked for in the log, while
// other errors show through the exit status reserved for them; a timeout fails too.
void ExpectNoLeaks(const ProcessResult& r, const std::string& what)
{
    if (!r.underValgrind)
        return;
    // Blocks still pointed to at the exit (the configuration store, what the stack holds when
    // std::exit ends the program) are reachable, not lost, and are not reported.
    for (const char* kind : {"definitely lost", "indirectly lost"})
        EXPECT_EQ(r.valgrindLog.find(kind), std::string::npos) << what << ": " << kind << "\n" << r.valgrindLog;
    EXPECT_NE(r.status, kValgrindErrorStatus) << what << ": valgrind found errors\n" << r.valgrindLog;
    EXPECT_FALSE(r.timedOut) << what << ": timed out under valgrind";
}

// Host file names may differ in case while DOS names do not, so the folder is searched for a
// match. Returns the path with the host's spelling, or an empty string when nothing matches or the
// folder cannot be read.
std::string FindCaseless(const std::string& folder, const std::string& name)
{
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (lower(e.path().filename().string()) == lower(name))
            return e.path().string();
    return std::string();
}

std::string ReadBytes(const std::string& path) { return ReadHostFile(path); }

// Creates missing parent folders and replaces an existing file. Binary mode keeps the bytes as
// given.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives a folder's names and file contents as one string, so two snapshots differ if a file is
// added, removed or changed. The sort is needed because directory iteration has no fixed order.
std::string Tree(const std::string& folder)
{
    std::vector<std::string> lines;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
        std::string rel = fs::relative(e.path(), folder).string();
        lines.push_back(e.is_directory() ? rel + "/" : rel + "=" + ReadBytes(e.path().string()));
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

std::string FileLines(const std::vector<std::string>& steps)
{
    std::string out;
    for (const std::string& step : steps)
        out += "envtune: " + step + "\n";
    return out;
}

// The order matters, as callers compare the text exactly. It fits a drive with no configuration
// file under another spelling.
std::string SavedLines(const Scratch& s)
{
    return FileLines({"wrote " + s.Drive("_DAT/note.env"), "wrote " + s.Drive("envtune.cfg")});
}

std::string NoteEnvOf(const Scratch& s)
{
    std::string dat = FindCaseless(s.Drive(), "_DAT");
    std::string file = dat.empty() ? std::string() : FindCaseless(dat, "NOTE.ENV");
    return file.empty() ? std::string() : ReadBytes(file);
}

// Cuts or zero-fills to exactly size bytes: "AB" at size 4 gives 41 42 00 00. Text that fills the
// field has no terminating zero.
std::string Field(const std::string& text, size_t size)
{
    std::string f = text.substr(0, size);
    f.resize(size, '\0');
    return f;
}

// Low byte first: 60 becomes 3C 00. Going through the unsigned type makes the shift well defined,
// so -1 becomes FF FF.
std::string Int16(int16_t value)
{
    auto u = static_cast<uint16_t>(value);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
}

// The record is 168 bytes: 80 for the path, three 16-bit numbers at offsets 80, 82 and 84, then
// two 41-byte strings at 86 and 127. The init string holds a literal backslash and the digits 027,
// not an escape character.
std::string DefaultNoteEnv()
{
    return Field("c:\\_dat\\notes.ndb", 80) + Int16(60) + Int16(3) + Int16(2) + Field("\\027(8U", 41) +
           Field("", 41);
}

std::string DefaultConfig()
{
    return "[Settings]\r\n"
           "LastFile=c:\\_dat\\notes.ndb\r\n"
           "PageLength=60\r\n"
           "TopMargin=3\r\n"
           "BottomMargin=2\r\n"
           "InitString=\\027(8U\r\n"
           "TermString=\r\n";
}

namespace {

// Packs one grey byte per pixel into eight pixels per byte, leftmost in the highest bit: x = 10
// sets bit 0x20 of byte 1 in its row. The buffer is cleared first because the loop only sets bits.
// An image of any other size is refused.
bool FromImage(png_image& image, const std::vector<uint8_t>& grey, Framebuffer* screen)
{
    if (image.width != Framebuffer::kWidth || image.height != Framebuffer::kHeight)
        return false;
    uint8_t* bits = screen->MutableBits();
    std::fill(bits, bits + Framebuffer::kStride * Framebuffer::kHeight, 0);
    // Black is colour 1.
    for (int y = 0; y < Framebuffer::kHeight; ++y)
        for (int x = 0; x < Framebuffer::kWidth; ++x)
            if (grey[y * Framebuffer::kWidth + x] < 128)
                bits[y * Framebuffer::kStride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return true;
}

bool Finish(png_image& image, Framebuffer* screen)
{
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it. libpng
    // converts to 8-bit grey whatever the file holds.
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return FromImage(image, grey, screen);
}

// The 10 x 11 font's rendering of a text, as the graphics service draws it with opaque cells.
std::unique_ptr<Framebuffer> Render(const std::string& text)
{
    auto fb = std::make_unique<Framebuffer>();
    fb->SetMode(0x06);
    fb->Color(1);
    fb->Rule(8);
    fb->FontSelect(fb->FontLookup(0x0A0B));
    fb->Text(0, 0, text.c_str());
    return fb;
}

// Compares whole cells, background included, so text over a pattern does not match. For inverse
// text each pattern pixel is flipped before the comparison. The caller keeps the rectangle on the
// screen.
bool Matches(const Framebuffer& screen, const Framebuffer& pattern, int x, int y, int w, bool inverse)
{
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < w; ++i)
            if (screen.Pixel(x + i, y + j) != (pattern.Pixel(i, j) ^ (inverse ? 1 : 0)))
                return false;
    return true;
}

}  // namespace

// Polls every 20 ms until the file contains the text, so a file still being written is simply read
// again. The steady clock keeps the deadline unaffected by changes to the system time.
bool Scratch::WaitFile(const std::string& name, const std::string& content, int seconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadHostFile(Temp(name)).find(content) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Runs the program once to get a reference screen; the Esc keys then leave it. The picture is
// removed so that a later call cannot load an old one.
Framebuffer Scratch::Shot(const std::string& keys)
{
    const std::string shot = Temp("expected.png");
    Run(keys + " shot=" + shot + " Esc Esc Esc");
    Framebuffer screen;
    EXPECT_TRUE(LoadShot(shot, &screen));
    std::filesystem::remove(shot);
    return screen;
}

bool LoadShot(const std::string& path, Framebuffer* screen)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_file(&image, path.c_str()) && Finish(image, screen);
}

bool LoadShotFromMemory(const std::string& png, Framebuffer* screen)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_memory(&image, png.data(), png.size()) && Finish(image, screen);
}

bool TextAt(const Framebuffer& screen, int x, int y, const std::string& text, bool inverse)
{
    int w = static_cast<int>(text.size()) * 10;
    if (x < 0 || y < 0 || x + w > Framebuffer::kWidth || y + 11 > Framebuffer::kHeight)
        return false;
    return Matches(screen, *Render(text), x, y, w, inverse);
}

// Scans row by row from the top left and reports the first match; xOut and yOut stay unchanged
// when there is none. The area's edges are inclusive and the text must fit inside: with y2 = 199
// the last row tried is 189, since 189 + 10 = 199.
bool FindText(const Framebuffer& screen, const std::string& text, bool inverse, Area area, int* xOut, int* yOut)
{
    auto pattern = Render(text);
    int w = static_cast<int>(text.size()) * 10;
    for (int y = std::max(area.y1, 0); y + 10 <= std::min(area.y2, Framebuffer::kHeight - 1); ++y)
        for (int x = std::max(area.x1, 0); x + w - 1 <= std::min(area.x2, Framebuffer::kWidth - 1); ++x)
            if (Matches(screen, *pattern, x, y, w, inverse)) {
                if (xOut) *xOut = x;
                if (yOut) *yOut = y;
                return true;
            }
    return false;
}
