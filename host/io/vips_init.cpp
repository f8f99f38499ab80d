#include "host/io/vips_init.h"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "host/io/error.h"
#include "host/io/thread_state.h"
#include "host/io/vips_modules.h"

namespace fx::io {

namespace {

std::mutex warningMutex;
// Nothing to destroy at exit, where a library thread may still be logging.
struct KeptWarning {
    std::array<char, 512> text{};
    std::size_t length = 0;
};
KeptWarning lastWarning;
// A region that failed to compute on a worker thread: under load its error
// can miss the caller, but this warning always comes.
std::atomic<bool> tileFailed{false};

// Whether libvips started (by the first ensureVipsStarted).
std::atomic<bool> vipsStarted{false};

// Loaders run on worker threads, so the handler may be called from any.
void keepWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer)
{
    const std::string_view text = message != nullptr ? message : "";
    const std::lock_guard lock(warningMutex);
    lastWarning.length = std::min(text.size(), lastWarning.text.size());
    std::copy_n(text.begin(), lastWarning.length, lastWarning.text.begin());
    if (text.starts_with("error in tile")) tileFailed = true;
}

bool startVips()
{
    {
        const ModulesHeldBack heldBack;
        if (VIPS_INIT("fx") != 0) return false;
    }
    // Each image is read once and written once: a cache only holds memory.
    vips_cache_set_max(0);
    vips_cache_set_max_mem(0);
    // `fx apply -j N` runs N processes; a few worker threads each is enough
    // and keeps N processes from oversubscribing the machine. VIPS_CONCURRENCY
    // still wins when set.
    if (std::getenv("VIPS_CONCURRENCY") == nullptr) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        vips_concurrency_set(static_cast<int>(std::min(cores, 4u)));
    }
    // Problems that matter become errors through fail_on; the rest would be
    // noise on stderr, where fx prints one line per error. The latest is
    // kept for failures that come without an error text.
    g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), keepWarning,
                      nullptr);
    return true;
}

}  // namespace

void ensureVipsStarted()
{
    static std::once_flag once;
    std::call_once(once, [] { vipsStarted = startVips(); });
    if (!vipsStarted) throw Error("cannot start the image library (libvips)");
}

VipsFailOn failOnFor(std::string_view loader)
{
    return loader == "jpegload" ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_ERROR;
}

bool takeTileFailure()
{
    return tileFailed.exchange(false);
}

void releaseThreadState()
{
    // A run over pixels in memory may never have started libvips.
    if (vipsStarted) vips_thread_shutdown();
}

std::string takeLastVipsWarning()
{
    const std::lock_guard lock(warningMutex);
    return {lastWarning.text.data(), std::exchange(lastWarning.length, 0)};
}

}  // namespace fx::io
