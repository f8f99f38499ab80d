/*
 * Drives one worker process by frames and keeps the table of its jobs. An action takes control_,
 * stops the running job, then either asks the worker directly or has start() launch a thread,
 * whose runJob() records the outcome that watch() and download() report. Where locks nest, the
 * order is control_, calling_, mutex_. mutex_ guards the jobs, the times, the last state and the
 * ended reason, and is not held while a reply is awaited, since progress reports need it.
 */
#include "host/web/session.h"

#include <malloc.h>

#include <fstream>

#include <fmt/format.h>

namespace fx::web {
namespace {

std::string textOf(const Frame& frame)
{
    FrameReader in(frame.body);
    return in.text();
}

}  // namespace

// Members are built in the order the class declares them: folder_ has to come before worker_,
// which is given it, and lastUsed_ before lastSeen_, which copies it.
Session::Session(std::string id, const EffectEntry& effect, const ServerOptions& options, std::filesystem::path folder)
    : id_(std::move(id)), effect_(effect), folder_(std::move(folder)),
      worker_(options.workerProgram, folder_,
              {fmt::format("--limit-pixels={}", options.readLimits.maxPixels),
               fmt::format("--limit-memory={}", options.readLimits.maxBytes)}),
      lastUsed_(Clock::now()), lastSeen_(lastUsed_)
{
    const std::string image = options.image ? options.image->string() : "";
    ask(Op::Open, FrameWriter().text(effect_.plugin.string()).text(image).take());
    // The files are fetched once, here. files_ does not change afterwards, which is why file()
    // reads it without a lock.
    const Frame list = worker_.call(Op::Files);
    if (list.op != Op::FileList) throw SessionEnded("the worker did not list the plug-in's files");
    FrameReader in(list.body);
    for (int n = in.i32(); n > 0; --n) {
        auto name = in.text();
        files_[name] = in.bytes();
    }
}

Session::~Session()
{
    {
        const std::lock_guard lock(mutex_);
        // Set before the kill: should the runner then find its worker gone, end() keeps this
        // reason.
        if (!ended_) ended_ = "the session ended";
    }
    // A run still going ends with its worker.
    worker_.kill();
    // The runner must be finished before the folder goes, as it may be writing there, and before
    // the members it uses are destroyed, some of which are declared after runner_ and so go first.
    if (runner_.joinable()) runner_.join();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    // What the session's requests held goes back to the system.
    ::malloc_trim(0);
}

// A request counts both as use and as a sign of life; seen() moves only the latter, so a heartbeat
// alone does not keep a session from becoming idle.
void Session::touch()
{
    const std::lock_guard lock(mutex_);
    lastUsed_ = lastSeen_ = Clock::now();
}

void Session::seen()
{
    const std::lock_guard lock(mutex_);
    lastSeen_ = Clock::now();
}

bool Session::unseenSince(Clock::time_point since) const
{
    const std::lock_guard lock(mutex_);
    return lastSeen_ < since;
}

Session::Clock::time_point Session::lastUsed() const
{
    const std::lock_guard lock(mutex_);
    return lastUsed_;
}

void Session::end(const std::string& reason)
{
    {
        const std::lock_guard lock(mutex_);
        // The first reason stands; later calls do not replace it. The worker is not stopped here.
        if (!ended_) ended_ = reason;
        for (auto& [id, job] : jobs_)
            if (job.view.state == JobView::State::Running) {
                job.view.state = JobView::State::Ended;
                job.view.message = *ended_;
                // watch() wakes for a changed version, not for a changed state.
                ++job.view.version;
            }
    }
    changed_.notify_all();
}

std::optional<std::string> Session::endedReason() const
{
    const std::lock_guard lock(mutex_);
    return ended_;
}

bool Session::idleSince(Clock::time_point since) const
{
    const std::lock_guard lock(mutex_);
    // A running job of any kind keeps the session from being idle, as its progress does not move
    // lastUsed_.
    return !runningJob_ && lastUsed_ < since;
}

// Keeps each state the worker answers, for state() to hand out while a job runs. A refusal and a
// failure both become SessionRefused, so the session goes on.
std::string Session::answerOf(const Frame& frame)
{
    switch (frame.op) {
    case Op::State: {
        auto state = textOf(frame);
        const std::lock_guard lock(mutex_);
        lastState_ = state;
        return state;
    }
    case Op::Refused:
    case Op::Failed: throw SessionRefused(textOf(frame));
    default: throw SessionRefused("the worker answered out of turn");
    }
}

Frame Session::call(Op op, std::vector<std::uint8_t> body)
{
    if (auto reason = endedReason()) throw SessionEnded(*reason);
    touch();
    // Waits for a job still under way, since runJob() holds calling_ from its request to the
    // reply. touch() has released mutex_ by now, and end() below can take it.
    const std::lock_guard call(calling_);
    try {
        return worker_.call(op, body);
    } catch (const WorkerGone& e) {
        const auto reason = fmt::format("The {} worker stopped ({}); this session has ended.", effect_.title, e.what());
        end(reason);
        throw SessionEnded(reason);
    }
}

std::string Session::ask(Op op, std::vector<std::uint8_t> body)
{
    return answerOf(call(op, std::move(body)));
}

// A newer request supersedes the job still running.
void Session::stopRunning()
{
    {
        const std::lock_guard lock(mutex_);
        if (runningJob_) cancelRunning();
    }
    // Joined with mutex_ free, because runJob() needs it to record its outcome; control_ may stay
    // held, as runJob() does not take it. Without this join, start() would replace a live jthread
    // while holding mutex_, and the assignment's own join would deadlock.
    if (runner_.joinable()) runner_.join();
}

std::string Session::state()
{
    const std::lock_guard control(control_);
    {
        const std::lock_guard lock(mutex_);
        if (runningJob_ && !lastState_.empty()) {
            // Set directly, as touch() would lock mutex_ a second time.
            lastUsed_ = Clock::now();
            return lastState_;
        }
    }
    stopRunning();
    return ask(Op::Query, {});
}

std::string Session::click(int id)
{
    const std::lock_guard control(control_);
    // Checked before stopRunning(), so a bad id leaves the running job alone. The id travels as 16
    // bits: 65536 would arrive as 0.
    if (id < 0 || id > 0xFFFF) throw SessionRefused(fmt::format("{} is no control id", id));
    stopRunning();
    return ask(Op::Click, FrameWriter().u16(static_cast<std::uint16_t>(id)).take());
}

std::string Session::drag(int id, int position)
{
    const std::lock_guard control(control_);
    if (id < 0 || id > 0xFFFF) throw SessionRefused(fmt::format("{} is no control id", id));
    stopRunning();
    return ask(Op::Drag, FrameWriter().u16(static_cast<std::uint16_t>(id)).i32(position).take());
}

std::string Session::seed(std::optional<std::int32_t> seed)
{
    const std::lock_guard control(control_);
    stopRunning();
    // The leading byte is 1 for a re-roll, which keeps it apart from a chosen seed of 0: the two
    // are sent as 1, 0 and 0, 0.
    return ask(Op::Seed, FrameWriter().u8(seed ? 0 : 1).i32(seed.value_or(0)).take());
}

int Session::upload(std::span<const std::uint8_t> bytes, const std::string& name, std::optional<int> frame)
{
    const std::lock_guard control(control_);
    // Checked here because a job does not go through call(), which makes this test for the direct
    // requests.
    if (auto reason = endedReason()) throw SessionEnded(*reason);
    stopRunning();
    touch();
    // Capturing by reference works because start() builds the request before it returns. A frame
    // of -1 says that none was chosen.
    return start(JobView::Kind::Read, Op::Image,
                 [&](int) { return FrameWriter().text(name).bytes(bytes).i32(frame.value_or(-1)).take(); });
}

// With mutex_ held, as the job lives in jobs_.
void Session::changed(Job& job)
{
    ++job.view.version;
    changed_.notify_all();
}

int Session::start(JobView::Kind kind, Op op, const std::function<std::vector<std::uint8_t>(int id)>& request)
{
    const std::lock_guard lock(mutex_);
    const int id = nextJob_++;
    // One job of each kind is kept: the newest.
    dropJobs(kind);
    const Stage stage = kind == JobView::Kind::Read     ? Stage::Reading
                        : kind == JobView::Kind::Encode ? Stage::Encoding
                                                        : Stage::Applying;
    // Version 1 lets a watcher that has seen 0 get its first answer at once.
    jobs_[id] = Job{{JobView::State::Running, kind, id, stage, 0, 0, 0, 0, "", "", 1}, std::nullopt};
    runningJob_ = id;
    // request(id) runs on this thread, and the new thread owns the resulting bytes. runJob()
    // cannot look up its job until mutex_ is released, by when the job and runner_ are in place.
    runner_ = std::jthread([this, id, op, body = request(id)] { runJob(id, op, body); });
    return id;
}

int Session::render()
{
    const std::lock_guard control(control_);
    if (auto reason = endedReason()) throw SessionEnded(*reason);
    stopRunning();
    touch();
    return start(JobView::Kind::Run, Op::Render, [](int id) { return FrameWriter().i32(id).take(); });
}

int Session::encode(int run, const std::string& format)
{
    const std::lock_guard control(control_);
    if (auto reason = endedReason()) throw SessionEnded(*reason);
    {
        const std::lock_guard lock(mutex_);
        // Tested before stopRunning(), which would cancel the very run whose result is wanted. A
        // running read or encoding is stopped as usual.
        if (runningJob_ && jobs_.at(*runningJob_).view.kind == JobView::Kind::Run)
            throw SessionRefused("the effect is still running: download its result once it is done");
    }
    stopRunning();
    touch();
    return start(JobView::Kind::Encode, Op::Encode,
                 [&](int) { return FrameWriter().i32(run).text(format).text(effect_.name).take(); });
}

std::vector<std::uint8_t> Session::view(int run, int x, int y, int width, int height, int step)
{
    {
        const std::lock_guard lock(mutex_);
        // Tested before control_ is taken, so the page gets its refusal without queuing behind
        // another action. Should a job start after this test, call() waits for it.
        if (runningJob_) throw SessionRefused("a job is going on: the view follows once it is done");
    }
    const std::lock_guard control(control_);
    const Frame answer = call(Op::View, FrameWriter().i32(run).i32(x).i32(y).i32(width).i32(height).i32(step).take());
    FrameReader in(answer.body);
    if (answer.op != Op::Viewed) throw SessionRefused(in.text());
    return in.bytes();
}

void Session::dropJobs(JobView::Kind kind)
{
    std::erase_if(jobs_, [&](const auto& entry) {
        if (entry.second.view.kind != kind) return false;
        std::error_code ec;
        // The error code keeps a failed removal from throwing halfway through the erasure.
        if (entry.second.file) std::filesystem::remove(*entry.second.file, ec);
        return true;
    });
}

void Session::runJob(int id, Op op, std::vector<std::uint8_t> body)
{
    // Stays Failed unless an answer says otherwise: a refusal, an unexpected answer and an
    // exception only fill in the message.
    JobView::State state = JobView::State::Failed;
    std::string message;
    std::string name;
    std::string newState;
    int frames = 0;
    std::optional<std::filesystem::path> file;
    int width = 0;
    int height = 0;
    try {
        const std::lock_guard call(calling_);
        bool sent = false;
        {
            const std::lock_guard lock(mutex_);
            Job& job = jobs_.at(id);
            // Sent under mutex_ to pair with cancelRunning(): either the stop was asked first and
            // nothing is sent, or `sent` is already true when a cancel looks at it.
            if (!job.stopAsked) worker_.send(op, body);
            sent = job.sent = !job.stopAsked;
        }
        const Frame answer =
            !sent ? Frame{Op::Cancelled, {}} : worker_.awaitReply([&](Stage stage, int done, int total) {
                const std::lock_guard lock(mutex_);
                if (auto it = jobs_.find(id); it != jobs_.end()) {
                    it->second.view.stage = stage;
                    it->second.view.done = done;
                    it->second.view.total = total;
                    changed(it->second);
                }
            });
        FrameReader in(answer.body);
        switch (answer.op) {
        case Op::Rendered:
            width = in.i32();
            height = in.i32();
            state = JobView::State::Done;
            break;
        case Op::State:
            newState = in.text();
            state = JobView::State::Done;
            break;
        case Op::Encoded: {
            name = in.text();
            const auto bytes = in.bytesView();
            const auto kept = folder_ / fmt::format("job-{}", id);
            std::ofstream out(kept, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // A stream reports a failed write through its state, not by throwing; flushing first
            // brings out errors still held in the buffer. The throw is caught below and fails the
            // job.
            if (!out.flush()) throw std::runtime_error("the encoded result could not be kept");
            file = kept;
            state = JobView::State::Done;
            break;
        }
        case Op::Cancelled: state = JobView::State::Cancelled; break;
        case Op::Refused:
            message = in.text();
            frames = in.i32();
            break;
        default: message = in.text();
        }
    } catch (const WorkerGone& e) {
        end(fmt::format("The {} worker stopped ({}); this session has ended.", effect_.title, e.what()));
        state = JobView::State::Ended;
        // Takes the reason that stands, which may be an earlier one than that just passed to
        // end().
        message = *endedReason();
    } catch (const std::exception& e) {
        message = e.what();
    }
    {
        const std::lock_guard lock(mutex_);
        // Cleared in the same hold of mutex_ that records the outcome, so nobody sees the job
        // finished and still running.
        runningJob_.reset();
        lastUsed_ = Clock::now();
        if (!newState.empty()) lastState_ = std::move(newState);
        if (auto it = jobs_.find(id); it != jobs_.end()) {
            Job& job = it->second;
            job.view.state = state;
            job.view.message = message;
            job.view.width = width;
            job.view.height = height;
            job.view.name = name;
            job.view.frames = frames;
            job.file = file;
            changed(job);
        } else if (file) {
            // With its job gone from the table, the file could no longer be asked for.
            std::error_code ec;
            std::filesystem::remove(*file, ec);
        }
    }
    // What passed through this process on its way to the worker or a file.
    ::malloc_trim(0);
}

void Session::cancelRunning()
{
    Job& job = jobs_.at(*runningJob_);
    // A Cancel must follow the Render it stops, never pass it.
    if (job.sent)
        worker_.cancel();
    else
        job.stopAsked = true;
}

void Session::cancel(int job)
{
    touch();
    const std::lock_guard lock(mutex_);
    // An id that is finished, superseded or unknown does not match and is ignored. This does not
    // wait: the job shows as cancelled once the runner has recorded it.
    if (runningJob_ == job) cancelRunning();
}

std::optional<JobView> Session::watch(int job, int seen, std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    lastUsed_ = lastSeen_ = Clock::now();
    changed_.wait_for(lock, wait, [&] {
        const auto it = jobs_.find(job);
        // Any difference counts, so a page that is several versions behind is answered at once
        // with the newest.
        return it == jobs_.end() || it->second.view.version != seen;
    });
    // Looked up again, since the wait releases the lock and the job may have been dropped
    // meanwhile.
    const auto it = jobs_.find(job);
    if (it == jobs_.end()) return std::nullopt;
    return it->second.view;
}

std::optional<Session::Download> Session::download(int job)
{
    touch();
    const std::lock_guard lock(mutex_);
    const auto it = jobs_.find(job);
    if (it == jobs_.end() || !it->second.file) return std::nullopt;
    // Only the path is handed out; the file lasts until the next encoding starts or the session is
    // destroyed.
    return Download{it->second.view.name, *it->second.file};
}

std::optional<std::vector<std::uint8_t>> Session::file(const std::string& name) const
{
    const auto it = files_.find(name);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

}  // namespace fx::web
