/*
 * Keeps the first failure of stages that run at once, joins their threads, and tells the host how
 * finished rows may be handed on.
 */
#include "host/run/run_stages.h"

namespace fx::run {

void StageFailure::record(std::exception_ptr failure)
{
    const std::lock_guard lock(mutex_);
    // Reading and setting the flag in one step lets only the first caller store its failure; after
    // requestStop() none is stored.
    if (stop_.exchange(true)) return;
    first_ = std::move(failure);
}

void StageFailure::rethrow() const
{
    const std::lock_guard lock(mutex_);
    if (first_) std::rethrow_exception(first_);
}

StageThread::StageThread(std::function<void()> work, std::function<void()> beforeJoin)
    : beforeJoin_(std::move(beforeJoin)), thread_(std::move(work))
{
}

StageThread::~StageThread()
{
    // After an explicit join() there is nothing to stop. Otherwise beforeJoin_ must come first, or
    // joining could wait on work nobody told to end.
    if (!thread_.joinable()) return;
    if (beforeJoin_) beforeJoin_();
    thread_.join();
}

void StageThread::join()
{
    if (thread_.joinable()) thread_.join();
}

std::span<const std::uint8_t> HostRows::alphaRow(int y) const
{
    if (alpha_.empty()) return {};
    const auto width = static_cast<std::size_t>(host_.source().width());
    return std::span(alpha_).subspan(static_cast<std::size_t>(y) * width, width);
}

void handOffAsStored(ImageHost& host, RowStores stores)
{
    switch (stores) {
    case RowStores::InOrder: host.handOffRowsInOrder(); break;
    case RowStores::InOrderOnceSourceRead: host.handOffRowsInOrderOnceSourceRead(); break;
    case RowStores::Any: break;
    }
}

}  // namespace fx::run
