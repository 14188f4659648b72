/*
 * Runs a program under a pseudo-terminal and plays the terminal from the test's own thread, so
 * output is read and late replies are sent only while the test pumps. Pump is the centre: it sends
 * the replies that are due, appends what it reads to out_ and calls the answer hook, which may
 * write at once or queue bytes in later_. The waiting methods loop over Pump, so the program keeps
 * getting its answers while the test waits for something else.
 */
#include "support/pty_terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

winsize Size(int cols, int rows, int pxW, int pxH)
{
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_xpixel = static_cast<unsigned short>(pxW);
    ws.ws_ypixel = static_cast<unsigned short>(pxH);
    return ws;
}

// Never negative, since poll takes a negative timeout as waiting for ever.
int MsUntil(PtyRun::Clock::time_point t)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - PtyRun::Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

PtyRun::PtyRun(const std::string& program, const Env& env, int cols, int rows, int pxW, int pxH)
{
    int ready[2];
    if (pipe(ready) != 0)
        return;
    winsize ws = Size(cols, rows, pxW, pxH);
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
        dup2(ready[1], 3);
        std::vector<std::string> strings;
        for (const auto& [k, v] : env)
            strings.push_back(k + "=" + v);
        std::vector<char*> envp;
        // Pointers are taken only once the vector is full: growing it moves the strings and would
        // leave them dangling.
        for (std::string& s : strings)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    // With the parent's copy closed, the read end reports end of file once the program's side is
    // closed.
    close(ready[1]);
    ready_ = ready[0];
}

PtyRun::~PtyRun()
{
    // A status other than -2 means Wait has reaped the child, and its pid may by then belong to
    // another process.
    if (pid_ > 0 && status_ == -2) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
    if (ready_ >= 0)
        close(ready_);
}

void PtyRun::Write(const std::string& bytes)
{
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        ADD_FAILURE() << "cannot write to the pty";
}

void PtyRun::WriteAfter(int ms, const std::string& bytes)
{
    later_.emplace_back(Clock::now() + std::chrono::milliseconds(ms), bytes);
}

void PtyRun::WriteDue()
{
    // Only the front is looked at, so replies leave in the order they were queued: one due in 50
    // ms behind one due in 200 ms waits for it.
    while (!later_.empty() && later_.front().first <= Clock::now()) {
        Write(later_.front().second);
        later_.pop_front();
    }
}

void PtyRun::Resize(int cols, int rows, int pxW, int pxH)
{
    winsize ws = Size(cols, rows, pxW, pxH);
    if (ioctl(master_, TIOCSWINSZ, &ws) != 0)
        ADD_FAILURE() << "cannot resize the pty";
}

bool PtyRun::Pump(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The body runs at least once, so Pump(0) still takes what is already there.
    do {
        WriteDue();
        int wait = MsUntil(end);
        // Sleeps no longer than the next queued reply allows.
        if (!later_.empty())
            wait = std::min(wait, MsUntil(later_.front().first));
        pollfd fd = {master_, POLLIN, 0};
        if (poll(&fd, 1, wait) > 0) {
            char buf[65536];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0)
                return false;
            out_.append(buf, static_cast<size_t>(n));
            if (answer)
                answer(*this);
        }
    } while (Clock::now() < end);
    WriteDue();
    return true;
}

void PtyRun::PumpUntilQuiet(int quietMs)
{
    const size_t before = out_.size();
    const auto end = Clock::now() + std::chrono::seconds(15);
    size_t seen = out_.size();
    while (Clock::now() < end) {
        if (!Pump(quietMs))
            return;
        // Silence counts only after new output. With quietMs 100 and bytes at 30 ms, the first
        // window sees growth, the second none, and it returns at about 200 ms.
        if (out_.size() == seen && seen > before)
            return;
        seen = out_.size();
    }
}

bool PtyRun::PumpUntil(const std::function<bool()>& done, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() >= end || !Pump(50))
            return done();
    }
    return true;
}

bool PtyRun::WaitReady(int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        pollfd fd = {ready_, POLLIN, 0};
        if (poll(&fd, 1, 0) > 0) {
            char buf[16];
            if (read(ready_, buf, sizeof buf) > 0)
                return true;
        }
        // Pumping between looks at the pipe keeps the program from blocking on a full terminal or
        // an unanswered question.
        if (!Pump(20))
            return false;
    }
    return false;
}

int PtyRun::Wait(int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (status_ == -2 && Clock::now() < end) {
        int s = 0;
        if (waitpid(pid_, &s, WNOHANG) == pid_)
            status_ = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
        else
            Pump(20);
    }
    // What it wrote just before it ended is still in the terminal's buffer.
    for (size_t seen = ~size_t{0}; status_ != -2 && seen != out_.size();) {
        seen = out_.size();
        if (!Pump(0))
            break;
    }
    return status_;
}

size_t RoundsAsked(const std::string& output)
{
    size_t rounds = 0;
    for (size_t at = output.find("\x1b[c"); at != std::string::npos; at = output.find("\x1b[c", at + 1))
        ++rounds;
    return rounds;
}

std::function<void(PtyRun&)> AnswerEachRound(std::function<std::string()> replies, int delayMs)
{
    return AnswerEachRound(std::move(replies), [delayMs] { return delayMs; });
}

std::function<void(PtyRun&)> AnswerEachRound(std::function<std::string()> replies, std::function<int()> delayMs)
{
    struct Seen {
        size_t scanned = 0;
    };
    // Shared, because copying a std::function copies its lambda; the copies keep one position.
    auto seen = std::make_shared<Seen>();
    return [replies = std::move(replies), delayMs = std::move(delayMs), seen](PtyRun& run) {
        const std::string& out = run.Output();
        // A question cut between two reads is found whole the next time.
        const size_t from = seen->scanned > 2 ? seen->scanned - 2 : 0;
        for (size_t at = out.find("\x1b[c", from); at != std::string::npos; at = out.find("\x1b[c", at + 1)) {
            if (const int ms = delayMs(); ms > 0)
                run.WriteAfter(ms, replies());
            else
                run.Write(replies());
            seen->scanned = at + 3;
        }
        seen->scanned = std::max(seen->scanned, out.size());
    };
}

std::function<void(PtyRun&)> AnswerWith(const std::string& replies)
{
    // The flag lives in the lambda, so each call of AnswerWith gives a fresh one.
    return [replies, sent = false](PtyRun& run) mutable {
        if (!sent && run.Output().find("\x1b[c") != std::string::npos) {
            sent = true;
            run.Write(replies);
        }
    };
}
