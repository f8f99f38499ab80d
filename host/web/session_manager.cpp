/*
 * Keeps the live sessions and the reasons of ended ones in two maps under one mutex. create()
 * claims a place below the limit, starts the session with the mutex free and then files it; find()
 * hands it to requests as a shared pointer. Until the destructor empties the map, a session leaves
 * it through forget() or, at the limit, takeLongestUnused(). Both record a reason for find() to
 * throw later, and Session::end() is called only once the mutex is released.
 */
#include "host/web/session_manager.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "host/web/request_guard.h"

namespace fx::web {
namespace {

constexpr std::size_t kKeptReasons = 256;
constexpr const char* kEvicted = "This session was ended for a new one, as the one unused the longest.";

std::filesystem::path makePrivateFolder()
{
    // mkdtemp writes the folder's real name over the six X in place, so it needs the string's own
    // buffer and the X must stay last.
    std::string pattern = (std::filesystem::temp_directory_path() / "fx-serve-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the sessions");
    return pattern;
}

}  // namespace

// Only a reference to the options is kept, so they must outlive the manager.
SessionManager::SessionManager(const ServerOptions& options) : options_(options), root_(makePrivateFolder()) {}

SessionManager::~SessionManager()
{
    // Taken out under the lock but released after it, so that no Session is destroyed here with
    // mutex_ held. The error code keeps a failed removal from throwing out of the destructor.
    std::map<std::string, std::shared_ptr<Session>> sessions;
    {
        const std::lock_guard lock(mutex_);
        sessions.swap(sessions_);
    }
    sessions.clear();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

std::shared_ptr<Session> SessionManager::create(const std::string& effect)
{
    const auto it = std::find_if(options_.effects.begin(), options_.effects.end(),
                                 [&](const EffectEntry& e) { return e.name == effect; });
    if (it == options_.effects.end()) throw SessionRefused(fmt::format("there is no effect named '{}'", effect));
    std::shared_ptr<Session> evicted;
    {
        // Counted from here, while its worker starts, so that sessions asked
        // for at once cannot pass the limit together.
        const std::lock_guard lock(mutex_);
        // With a limit of 4, 3 sessions open and 1 opening, one has to go: then 2 are open and,
        // with this one counted, 2 opening, which is 4 again.
        if (sessions_.size() + opening_ >= options_.maxSessions) {
            evicted = takeLongestUnused(Session::Clock::now() - options_.evictAfter);
            if (!evicted)
                throw SessionRefused(fmt::format("{} sessions are open already and all are in use: close a tab or "
                                                 "wait for one to end",
                                                 sessions_.size() + opening_));
        }
        ++opening_;
    }
    // Its worker stops with the last request that holds it.
    if (evicted) evicted->end(kEvicted);
    const std::string id = randomHex128();
    const auto folder = root_ / id;
    std::shared_ptr<Session> session;
    try {
        std::filesystem::create_directory(folder);
        session = std::make_shared<Session>(id, *it, options_, folder);
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        // The claimed place is given back; otherwise each failed start would lower the limit by
        // one for good.
        const std::lock_guard lock(mutex_);
        --opening_;
        throw;
    }
    const std::lock_guard lock(mutex_);
    --opening_;
    sessions_[id] = session;
    return session;
}

std::shared_ptr<Session> SessionManager::find(const std::string& id)
{
    std::shared_ptr<Session> session;
    {
        const std::lock_guard lock(mutex_);
        if (const auto it = sessions_.find(id); it != sessions_.end())
            session = it->second;
        else if (const auto reason = endedReasons_.find(id); reason != endedReasons_.end())
            throw SessionEnded(reason->second);
        else
            throw SessionEnded("there is no such session (the server may have been restarted)");
    }
    // A session can end by itself while still in the map. It is asked with mutex_ free because
    // forget() takes that mutex, and a std::mutex cannot be locked twice by one thread.
    if (const auto reason = session->endedReason()) {
        forget(id, *reason);
        throw SessionEnded(*reason);
    }
    return session;
}

std::shared_ptr<Session> SessionManager::takeLongestUnused(Session::Clock::time_point unusedSince)
{
    auto oldest = sessions_.end();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it)
        if (it->second->idleSince(unusedSince) &&
            (oldest == sessions_.end() || it->second->lastUsed() < oldest->second->lastUsed()))
            oldest = it;
    if (oldest == sessions_.end()) return nullptr;
    // Moved out first, as the entry's key is still needed for the reason. The caller has to end
    // the session once mutex_ is released.
    auto session = std::move(oldest->second);
    keepReason(oldest->first, kEvicted);
    sessions_.erase(oldest);
    return session;
}

// Call with mutex_ held. At 256 reasons the one whose id sorts first makes room; find() then
// answers for that id as for one it never knew.
void SessionManager::keepReason(const std::string& id, const std::string& reason)
{
    if (endedReasons_.size() >= kKeptReasons) endedReasons_.erase(endedReasons_.begin());
    endedReasons_[id] = reason;
}

// The first caller to reach the id records its reason and ends the session; a later call for the
// same id finds nothing in the map and changes neither.
void SessionManager::forget(const std::string& id, const std::string& reason)
{
    std::shared_ptr<Session> gone;
    {
        const std::lock_guard lock(mutex_);
        const auto it = sessions_.find(id);
        if (it == sessions_.end()) return;
        gone = std::move(it->second);
        sessions_.erase(it);
        keepReason(id, reason);
    }
    gone->end(reason);
    // The last holder (this, or a request still running) stops its worker.
}

void SessionManager::end(const std::string& id, const std::string& reason)
{
    forget(id, reason);
}

void SessionManager::reapIdle(Session::Clock::time_point now)
{
    const auto seconds = [](auto duration) {
        return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    };
    // Gathered first and ended after the loop, because forget() locks mutex_ and erases from the
    // map being walked. A session's own reason goes before the two timeouts.
    std::vector<std::pair<std::string, std::string>> ending;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [id, session] : sessions_) {
            if (auto reason = session->endedReason())
                ending.emplace_back(id, *reason);
            else if (session->unseenSince(now - options_.goneAfter))
                ending.emplace_back(id, fmt::format("This session ended: its page was not heard from for {} seconds.",
                                                    seconds(options_.goneAfter)));
            else if (session->idleSince(now - options_.idleTimeout))
                ending.emplace_back(id, fmt::format("This session ended after {} seconds unused; choose an effect "
                                                    "to start anew.",
                                                    seconds(options_.idleTimeout)));
        }
    }
    for (const auto& [id, reason] : ending) forget(id, reason);
}

std::size_t SessionManager::count() const
{
    const std::lock_guard lock(mutex_);
    return sessions_.size();
}

}  // namespace fx::web
