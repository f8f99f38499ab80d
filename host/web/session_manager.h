// The server's sessions by their random ids, each in a folder of its own
// under one private folder, at most a set number at once; at the limit a new
// one ends the session unused the longest (if it has been for a while).
// Sessions unused for the idle timeout end, and so do those whose page has
// gone (not heard from for a short time); an ended session's reason is kept
// for a while, so that its page can say why.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/web/session.h"
#include "host/web/web_server.h"

namespace fx::web {

class SessionManager {
public:
    // Makes its private folder (mode 0700) in the system's temporary folder.
    explicit SessionManager(const ServerOptions& options);
    // Ends every session and removes the folder.
    ~SessionManager();
    SessionManager(const SessionManager&) = delete;
    SessionManager& operator=(const SessionManager&) = delete;

    // Throws SessionRefused for an unknown effect or too many sessions in
    // use, SessionEnded when the worker cannot open it.
    std::shared_ptr<Session> create(const std::string& effect);
    // Throws SessionEnded (with the reason, or "no such session").
    std::shared_ptr<Session> find(const std::string& id);
    void end(const std::string& id, const std::string& reason);
    // Ends the sessions idle since before now - idle timeout, and those
    // whose page was last heard from before now - gone after.
    void reapIdle(Session::Clock::time_point now);
    std::size_t count() const;

private:
    void forget(const std::string& id, const std::string& reason);
    // With mutex_ held: the session unused the longest, if unused since
    // `unusedSince` and no render running, taken out of the map.
    std::shared_ptr<Session> takeLongestUnused(Session::Clock::time_point unusedSince);
    void keepReason(const std::string& id, const std::string& reason);

    const ServerOptions& options_;
    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Session>> sessions_;
    std::map<std::string, std::string> endedReasons_;
    std::size_t opening_ = 0;  // being created, counted against the limit
};

}  // namespace fx::web
