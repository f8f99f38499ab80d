// What fx apply shows and hears while an effect runs: the progress bar on
// stderr and Ctrl-C, which asks the effect to stop.
#pragma once

#include <chrono>
#include <csignal>
#include <string>

namespace fx::cli {

// Catches SIGINT (and SIGTERM, SIGHUP) for its lifetime and remembers that one came;
// the previous dispositions come back when it goes. The handler only sets a
// flag.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    static bool interrupted();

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
    bool enabled_;
    bool drawn_ = false;
    int shownPercent_ = -1;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace fx::cli
