/*
 * Records an interrupting signal in one process-wide flag and draws a run's progress on stderr.
 * The handler stops nothing itself: running code has to poll the flag. RunProgress merges the
 * counts of the phases into one position under its mutex and passes it to ProgressBar, which
 * decides whether to redraw. ProgressBar has no lock, so threads that share a bar must go through
 * RunProgress.
 */
#include "host/cli/apply_progress.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <fmt/format.h>

#include "host/cli/command.h"
#include "host/cli/messages.h"

namespace fx::cli {
namespace {

// Set by the handler, read by the effect's progress callback and by the
// image writer's threads.
std::atomic<int> gSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
// Guards alive, all on the main thread.
int gGuards = 0;

extern "C" void onInterrupt(int sig)
{
    int none = 0;
    // Succeeds only while the flag is 0, so a SIGTERM after a SIGINT does not replace it.
    gSignal.compare_exchange_strong(none, sig);
}

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}  // namespace

InterruptGuard::InterruptGuard()
{
    // Only the outermost guard clears the flag, and does so before its handlers are in place, so a
    // signal they catch is not wiped.
    if (gGuards++ == 0) gSignal.store(0);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocking read or write can return early with EINTR instead of resuming.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
    sigaction(SIGHUP, &action, &oldHup_);
}

InterruptGuard::~InterruptGuard()
{
    --gGuards;
    // Each guard puts back what it found, so nested guards must go in reverse order of their
    // making.
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
}

bool InterruptGuard::interrupted()
{
    return gSignal.load() != 0;
}

int InterruptGuard::signal()
{
    return gSignal.load();
}

int InterruptGuard::exitCode()
{
    const int sig = gSignal.load();
    return sig != 0 ? 128 + sig : kExitCancelled;
}

ProgressBar::ProgressBar(std::string label, bool enabled) : label_(escaped(label)), enabled_(enabled) {}

ProgressBar::~ProgressBar()
{
    abandon();
}

void ProgressBar::update(int done, int total)
{
    if (!enabled_ || total <= 0) return;
    // Widened first: done * 100 would overflow an int from 21474837 on.
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once, so the bar shows as soon as work starts.
    if (drawn_ && !labelChanged_ && (percent == shownPercent_ || now - lastDraw_ < kRedrawInterval)) return;
    labelChanged_ = false;
    lastDraw_ = now;
    draw(percent);
}

void ProgressBar::setLabel(std::string label)
{
    // label_ holds the escaped form; comparing the raw text could report a change at every call
    // and defeat the redraw limit.
    label = escaped(label);
    if (label == label_) return;
    label_ = std::move(label);
    labelChanged_ = true;
}

void ProgressBar::finish()
{
    if (!enabled_) return;
    if (!drawn_ || shownPercent_ != 100) draw(100);
    abandon();
}

void ProgressBar::abandon()
{
    if (enabled_ && drawn_) writeErr("\n");
    // Makes a second call, such as the destructor's after finish(), print nothing.
    drawn_ = false;
}

void ProgressBar::clearLine()
{
    if (enabled_ && drawn_) writeErr(::isatty(STDERR_FILENO) != 0 ? "\r\x1b[K" : "\n");
    drawn_ = false;
}

void ProgressBar::draw(int percent)
{
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // 12% fills 12 * 30 / 100 = 3 cells and leaves 27 dots.
    const int filled = percent * kBarWidth / 100;
    try {
        writeErr(fmt::format("\r{} [{:#<{}}{:.<{}}] {:3}%", label_, "", filled, "", kBarWidth - filled, percent));
    } catch (...) {
    }
    drawn_ = true;
    shownPercent_ = percent;
}

namespace {

// The entries of kShares are indexed by RunProgress::Phase and must keep its order, each starting
// where the previous one ends.
struct PhaseShare {
    const char* word;
    int from;  // per mille of the whole run
    int to;
};

// Reading and writing a large PNG take longer than most effects; the
// shares are a fair middle for the formats fx reads.
constexpr PhaseShare kShares[] = {{"reading", 0, 350}, {"applying", 350, 650}, {"writing", 650, 1000}};

std::string phaseLabel(const std::string& effect, RunProgress::Phase phase)
{
    // Padded to the length of "applying", so the bar does not shift when the word changes.
    return fmt::format("{}: {:<8}", effect, kShares[static_cast<int>(phase)].word);
}

}  // namespace

RunProgress::RunProgress(std::string effect, bool enabled)
    : effect_(std::move(effect)), bar_(phaseLabel(effect_, Phase::Reading), enabled)
{
}

void RunProgress::update(Phase phase, int done, int total)
{
    if (total <= 0) return;
    const std::lock_guard lock(mutex_);
    int& part = done_[static_cast<std::size_t>(phase)];
    // The maximum keeps a phase from moving back when threads report out of order.
    part = std::max(part, static_cast<int>(std::clamp<long long>(done, 0, total) * 1000 / total));
    std::size_t first = 0;
    while (first + 1 < done_.size() && done_[first] >= 1000) ++first;
    int position = 0;
    // With reading done and applying at 500, this gives 350 + 500 * 300 / 1000 = 500, shown as
    // 50%.
    for (std::size_t i = 0; i < done_.size(); ++i) position += done_[i] * (kShares[i].to - kShares[i].from) / 1000;
    bar_.setLabel(phaseLabel(effect_, static_cast<Phase>(first)));
    bar_.update(position, 1000);
}

void RunProgress::finish()
{
    const std::lock_guard lock(mutex_);
    bar_.finish();
}

void RunProgress::abandon()
{
    const std::lock_guard lock(mutex_);
    bar_.abandon();
}

void RunProgress::clearLine()
{
    const std::lock_guard lock(mutex_);
    bar_.clearLine();
}

}  // namespace fx::cli
