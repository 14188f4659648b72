// The program on the slave side of a pseudo-terminal whose master side is the test: it reads
// what the program writes, answers when it is asked (at once or late, as a slow link does),
// types keys and changes the window's size.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class PtyRun {
public:
    using Env = std::vector<std::pair<std::string, std::string>>;
    using Clock = std::chrono::steady_clock;

    // The program with nothing but `env` in its environment, in a window of cols x rows cells;
    // pxW and pxH are its pixels as the terminal tells the kernel (0: not told). Its descriptor
    // 3 is the write end of a pipe that WaitReady watches.
    PtyRun(const std::string& program, const Env& env, int cols, int rows, int pxW = 0, int pxH = 0);
    ~PtyRun();   // kills the program if it still runs
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Called with everything the program wrote so far, after each read; may write back.
    std::function<void(PtyRun&)> answer;

    void Write(const std::string& bytes);
    // Writes the bytes once the time has come, while the test pumps: a reply over a slow link.
    void WriteAfter(int ms, const std::string& bytes);
    const std::string& Output() const { return out_; }
    // The window takes a new size; the kernel tells the program with SIGWINCH.
    void Resize(int cols, int rows, int pxW = 0, int pxH = 0);
    pid_t Pid() const { return pid_; }

    // Reads what comes for the time; false once the program has gone.
    bool Pump(int ms);
    // Reads until something came and then nothing for quietMs, at most 15 s.
    void PumpUntilQuiet(int quietMs);
    // Pumps until the condition holds, at most `seconds`; whether it came to hold.
    bool PumpUntil(const std::function<bool()>& done, int seconds = 15);
    // True once the program wrote to its descriptor 3 within the time.
    bool WaitReady(int seconds);
    // The exit status; -1 for a signal, -2 when still running after the time.
    int Wait(int seconds);

private:
    void WriteDue();

    pid_t pid_ = -1;
    int master_ = -1, ready_ = -1;
    int status_ = -2;
    std::string out_;
    std::deque<std::pair<Clock::time_point, std::string>> later_;
};

// How many times the program has asked for the primary device attributes, the last of every
// round of questions.
size_t RoundsAsked(const std::string& output);

// Answers every round of questions with `replies`, `delayMs` after it was asked.
std::function<void(PtyRun&)> AnswerEachRound(std::function<std::string()> replies, int delayMs = 0);
// The same with a delay that may change between rounds.
std::function<void(PtyRun&)> AnswerEachRound(std::function<std::string()> replies, std::function<int()> delayMs);
// Answers the first round only, at once.
std::function<void(PtyRun&)> AnswerWith(const std::string& replies);
