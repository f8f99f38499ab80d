#include "host/cli/apply_progress.h"

#include <cstdio>

#include <fmt/core.h>

namespace fx::cli {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void onInterrupt(int) { gInterrupted = 1; }

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}  // namespace

InterruptGuard::InterruptGuard()
{
    gInterrupted = 0;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
}

bool InterruptGuard::interrupted() { return gInterrupted != 0; }

ProgressBar::ProgressBar(std::string label, bool enabled) : label_(std::move(label)), enabled_(enabled) {}

ProgressBar::~ProgressBar() { abandon(); }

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
    draw(100);
    abandon();
}

void ProgressBar::abandon()
{
    if (enabled_ && drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

void ProgressBar::draw(int percent)
{
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    const int filled = percent * kBarWidth / 100;
    fmt::print(stderr, "\r{} [{:#<{}}{:.<{}}] {:3}%", label_, "", filled, "", kBarWidth - filled, percent);
    std::fflush(stderr);
    drawn_ = true;
    shownPercent_ = percent;
}

}  // namespace fx::cli
