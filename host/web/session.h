// One page session on the server: an effect's activation in a worker
// process of its own, the jobs it runs (runs of the effect over the whole
// image, whose result the worker keeps and the page views, and encodings of
// a result for download) and the plug-in's files. Calls to the worker go
// one at a time; a panel action or a new job stops the job still running,
// and waits. A worker that dies ends the session.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/web/web_server.h"
#include "host/web/worker_process.h"

namespace fx::web {

// The request is refused, the session goes on (409 or 400).
class SessionRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The session has ended (410); the reason is said.
class SessionEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct JobView {
    enum class State { Running, Done, Cancelled, Failed, Ended } state;
    enum class Kind { Run, Encode, Read } kind;
    int id;
    Stage stage;
    int done;
    int total;
    int width;
    int height;
    std::string message;
    std::string name;  // an encoding's file name
    int version;       // grows with every change
    int frames = 0;    // a read refused for want of a frame: how many can be chosen
};

class Session {
public:
    using Clock = std::chrono::steady_clock;

    // `folder` exists and is the session's own. Throws SessionEnded when the
    // worker cannot open the effect, std::runtime_error when it cannot start.
    Session(std::string id, const EffectEntry& effect, const ServerOptions& options, std::filesystem::path folder);
    // Stops the worker and removes the session's folder.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& id() const { return id_; }
    const EffectEntry& effect() const { return effect_; }
    pid_t workerPid() const { return worker_.pid(); }

    // Each answers the state JSON. Throw SessionRefused or SessionEnded.
    // While a job is going on, state() answers the last state without
    // stopping it; the actions stop it.
    std::string state();
    std::string click(int id);
    std::string drag(int id, int position);
    std::string seed(std::optional<std::int32_t> seed);  // nothing: re-roll
    // Starts reading an upload, shown as `name`, and answers its job id; once
    // it is done, the state has the new image.
    // No bytes: the image the server started with again, in `frame`.
    int upload(std::span<const std::uint8_t> bytes, const std::string& name, std::optional<int> frame = {});

    // Starts a run over the whole image and answers its job id; the job
    // running is stopped, and the run before it dropped.
    int render();
    // Starts encoding run `run`'s result as `format` ("png", "jpeg", "webp",
    // "tiff") and answers its job id. Refused while a run is going on.
    int encode(int run, const std::string& format);
    // An area of run `run`'s result as a PNG. Refused while a job is going on.
    std::vector<std::uint8_t> view(int run, int x, int y, int width, int height, int step);
    void cancel(int job);
    // The job once its version passes `seen`, or as it is after `wait`.
    std::optional<JobView> watch(int job, int seen, std::chrono::milliseconds wait);
    // The file of a finished encoding, and its name: kept in the session's
    // folder, as the server keeps no image in its memory.
    struct Download {
        std::string name;
        std::filesystem::path file;
    };
    std::optional<Download> download(int job);
    // A file of the plug-in's resources by its exact name.
    std::optional<std::vector<std::uint8_t>> file(const std::string& name) const;

    void end(const std::string& reason);
    std::optional<std::string> endedReason() const;
    // Not used since `since`, and no render running.
    bool idleSince(Clock::time_point since) const;
    // The page is still there: any request of its, or its heartbeat.
    void seen();
    // Not heard from since `since`.
    bool unseenSince(Clock::time_point since) const;
    Clock::time_point lastUsed() const;

private:
    struct Job {
        JobView view;
        std::optional<std::filesystem::path> file;
        bool sent = false;       // the worker has its request
        bool stopAsked = false;  // cancelled before it was sent
    };

    // One call to the worker; a worker gone ends the session.
    Frame call(Op op, std::vector<std::uint8_t> body);
    std::string ask(Op op, std::vector<std::uint8_t> body);
    std::string answerOf(const Frame& frame);
    void stopRunning();
    // With mutex_ free: a job of `kind` whose request is made from its id.
    int start(JobView::Kind kind, Op op, const std::function<std::vector<std::uint8_t>(int id)>& request);
    // With mutex_ held: the running job, if any, is asked to stop.
    void cancelRunning();
    void runJob(int job, Op op, std::vector<std::uint8_t> body);
    void touch();
    void changed(Job& job);
    // With mutex_ held: the jobs of `kind` go, and their files.
    void dropJobs(JobView::Kind kind);

    std::string id_;
    EffectEntry effect_;
    std::filesystem::path folder_;
    WorkerProcess worker_;
    std::mutex control_;  // one request of the page's at a time
    std::mutex calling_;  // one call to the worker at a time
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<int, Job> jobs_;
    int nextJob_ = 1;
    std::optional<int> runningJob_;
    std::jthread runner_;
    Clock::time_point lastUsed_;
    Clock::time_point lastSeen_;
    std::optional<std::string> ended_;
    std::string lastState_;
    std::map<std::string, std::vector<std::uint8_t>> files_;
};

}  // namespace fx::web
