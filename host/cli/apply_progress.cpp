#include "host/cli/apply_progress.h"

#include <unistd.h>

#include <atomic>

#include <fmt/format.h>

#include "host/cli/messages.h"

namespace fx::cli {
namespace {

// Set by the handler, read by the effect's progress callback and by the
// image writer's threads.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void onInterrupt(int)
{
    gInterrupted.store(true);
}

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}  // namespace

InterruptGuard::InterruptGuard()
{
    gInterrupted.store(false);
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
    sigaction(SIGHUP, &action, &oldHup_);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHup_, nullptr);
}

bool InterruptGuard::interrupted()
{
    return gInterrupted.load();
}

ProgressBar::ProgressBar(std::string label, bool enabled) : label_(escaped(label)), enabled_(enabled) {}

ProgressBar::~ProgressBar()
{
    abandon();
}

void ProgressBar::update(int done, int total)
{
    if (!enabled_ || total <= 0) return;
    const int percent = static_cast<int>(static_cast<long long>(done) * 100 / total);
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once, so the bar shows as soon as work starts.
    if (drawn_ && (percent == shownPercent_ || now - lastDraw_ < kRedrawInterval)) return;
    lastDraw_ = now;
    draw(percent);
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
    const int filled = percent * kBarWidth / 100;
    try {
        writeErr(fmt::format("\r{} [{:#<{}}{:.<{}}] {:3}%", label_, "", filled, "", kBarWidth - filled, percent));
    } catch (...) {
    }
    drawn_ = true;
    shownPercent_ = percent;
}

}  // namespace fx::cli
