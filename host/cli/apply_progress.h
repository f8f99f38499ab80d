// What fx apply shows and hears while an effect runs: the progress bar on
// stderr and Ctrl-C, which asks the effect to stop.
#pragma once

#include <array>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>

namespace fx::cli {

// Catches SIGINT (and SIGTERM, SIGHUP) for its lifetime and remembers the
// first that came; the previous dispositions come back when it goes. The
// handler only sets a flag. A guard made while another lives (a run inside
// a run of several) keeps what came before it.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    static bool interrupted();
    // The signal that came (0: none), and the exit status that reports it:
    // 128 + the signal, as a shell reports a process the signal ended (130
    // for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP).
    static int signal();
    static int exitCode();

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldHup_ {};
};

// A one-line bar redrawn in place, at most every few tenths of a second and
// only when the shown percentage changes.
class ProgressBar {
public:
    ProgressBar(std::string label, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(int done, int total);
    // A new label is drawn at the next update.
    void setLabel(std::string label);
    // Draws 100% and ends the line (a finished run).
    void finish();
    // Ends the line as it stands (a stopped run).
    void abandon();
    // Takes the bar off its line so that a message can be printed there:
    // wiped on a terminal, ended elsewhere. The next update draws it again.
    void clearLine();

private:
    void draw(int percent);

    std::string label_;
    bool labelChanged_ = false;
    bool enabled_;
    bool drawn_ = false;
    int shownPercent_ = -1;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// One bar over a whole run, "threshold: reading [###...] 12%": each phase
// has its share of it, so that it reaches 100% when the output is written.
// The phases may run at once: the bar adds up how far each has come and
// names the first one not yet done.
class RunProgress {
public:
    enum class Phase { Reading, Applying, Writing };

    RunProgress(std::string effect, bool enabled);
    // `done` of `total` of the phase; any thread may call it.
    void update(Phase phase, int done, int total);
    void finish();
    void abandon();
    // As ProgressBar::clearLine, for a message printed meanwhile.
    void clearLine();

private:
    std::string effect_;
    std::mutex mutex_;
    std::array<int, 3> done_{};  // per mille of each phase
    ProgressBar bar_;
};

}  // namespace fx::cli
