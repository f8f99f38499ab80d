/*
 * Runs the request loop of a worker: it takes a frame from the channel, decodes its body in
 * answer(), passes the values to the WorkerSession and sends one closing reply before the next
 * frame is taken. Image reads, renders and encodings also look at the same channel while they
 * work, through stopAsked(), so that a Cancel reaches them midway. gone_ links the two: once the
 * channel is found closed during work, the reply is skipped and the loop ends. An Open has to come
 * first, as the other session requests fail without one.
 */
#include "host/web/worker_main.h"

#include <memory>
#include <mutex>

#include "host/web/channel.h"
#include "host/web/worker_session.h"

namespace fx::web {
namespace {

// Owns the channel and the session for the life of the process. The channel outlives sessions: a
// second Open replaces the session and keeps the connection.
class Worker {
public:
    Worker(int fd, std::filesystem::path folder, const io::ReadLimits& limits)
        : channel_(fd), folder_(std::move(folder)), limits_(limits)
    {
    }

    // An exception from a request becomes its reply and the loop goes on: Refused carries its text
    // and frame count, other exceptions become Failed. ProtocolError is let through, since the
    // channel that would carry the reply is the thing that broke. Refused is itself a
    // std::runtime_error, so its handler has to stand before the general one.
    int run()
    {
        while (!gone_) {
            auto frame = channel_.receive();
            // No frame means the server closed the channel between requests, the normal end, with
            // status 0.
            if (!frame) break;
            try {
                answer(*frame);
            } catch (const Refused& e) {
                channel_.send(Op::Refused, FrameWriter().text(e.what()).i32(e.frames()).take());
            } catch (const ProtocolError&) {
                throw;
            } catch (const std::exception& e) {
                channel_.send(Op::Failed, FrameWriter().text(e.what()).take());
            }
        }
        return 0;
    }

private:
    // A request before Open ends as a Failed reply through this throw, instead of using a null
    // session.
    WorkerSession& session()
    {
        if (!session_) throw std::runtime_error("the session has not been opened");
        return *session_;
    }

    void sendState() { channel_.send(Op::State, FrameWriter().text(session().stateJson()).take()); }

    // Between two Progress calls: a Cancel, or the server gone, stops the run.
    bool stopAsked()
    {
        // Frames waiting here are taken off the channel for good. One that is not a Cancel is
        // dropped with no reply, so the server may send nothing but Cancel while a request runs.
        while (!gone_ && channel_.readable(0)) {
            auto frame = channel_.receive();
            if (!frame)
                gone_ = true;
            else if (frame->op == Op::Cancel)
                return true;
        }
        // Once the server is gone this stays true without touching the channel again.
        return gone_;
    }

    void sendProgress(Stage stage, int done, int total)
    {
        channel_.send(Op::Progress, FrameWriter().i32(done).i32(total).u8(static_cast<std::uint8_t>(stage)).take());
    }

    void render(int job)
    {
        // Starts at -1 so that 0 percent is sent too. After that a frame goes out only when the
        // whole percentage changes: of 2000 steps, 0 to 19 give one frame and step 20 the next.
        int shown = -1;
        const RenderOutcome outcome = session().render(job, [&](int done, int total) {
            // Widened before multiplying: done * 100 would overflow an int from 21474837 on. A
            // total of 0 counts as 0 percent.
            const int percent = total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 0;
            if (percent != shown) {
                shown = percent;
                sendProgress(Stage::Applying, done, total);
            }
            // Asked on each call, also when the percentage has not moved, so a Cancel need not
            // wait for the next frame.
            return stopAsked();
        });
        // Nobody is left to read a reply; run() sees gone_ and leaves its loop.
        if (gone_) return;
        if (outcome.cancelled)
            channel_.send(Op::Cancelled);
        else
            channel_.send(Op::Rendered, FrameWriter().i32(outcome.width).i32(outcome.height).take());
    }

    // No bytes: the image the server started with, in another frame.
    void read(std::span<const std::uint8_t> bytes, const std::string& name, std::optional<int> frame)
    {
        // The decoder reports from its own threads, one call at a time.
        int shown = -1;
        // stopAsked() uses up the Cancel frame, so asking again would answer false. The flag keeps
        // the first yes for later calls from the decoder.
        bool stop = false;
        const auto reading = [&](int done, int total) {
            const int percent = total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 0;
            if (percent != shown) {
                shown = percent;
                sendProgress(Stage::Reading, done, total);
            }
            if (!stop) stop = stopAsked();
            return stop;
        };
        // An empty body is a request for the start image, so it is refused only when Open named
        // none.
        if (bytes.empty() && startImage_.empty()) throw Refused("the upload is empty");
        // The start image passes an empty name, which makes loadImage show the file's own.
        const bool loaded = !bytes.empty() ? session().loadUpload(bytes, name, reading, frame)
                                           : session().loadImage(startImage_, {}, reading, frame);
        if (gone_) return;
        // The old image is still in place after a stopped read, so the page needs no new state.
        if (!loaded) return channel_.send(Op::Cancelled);
        sendState();
    }

    void encode(int job, const std::string& format, const std::string& effect)
    {
        // The encoder asks from its own threads: one of them at a time reads
        // the channel, and a stop once seen stays.
        std::mutex asking;
        bool stop = false;
        const EncodeOutcome outcome = session().encode(
            job, format, effect, [&](int percent) { sendProgress(Stage::Encoding, percent, 100); },
            [&] {
                // Held across the test and the read, so two encoder threads cannot both take
                // frames, and the second sees the stop the first one found.
                const std::lock_guard lock(asking);
                if (!stop) stop = stopAsked();
                return stop;
            });
        if (gone_) return;
        if (outcome.cancelled)
            channel_.send(Op::Cancelled);
        else
            channel_.send(Op::Encoded, FrameWriter().text(outcome.name).bytes(outcome.bytes).take());
    }

    // Body fields are read in the order the server writes them, and the reading is finished before
    // the session is touched. Each request gets one closing reply, except Cancel.
    void answer(const Frame& frame)
    {
        FrameReader in(frame.body);
        switch (frame.op) {
        case Op::Open: {
            const auto plugin = in.text();
            const auto image = in.text();
            in.end();
            // The old session goes before the new one is built. Assigning alone would build the
            // new one first, and two activations of a plug-in would then share the process's
            // module globals.
            session_.reset();
            session_ = std::make_unique<WorkerSession>(plugin, folder_, limits_);
            // Kept even if the load below is refused, so that a later Image request without bytes
            // can read it again with a frame chosen.
            startImage_ = image;
            if (!image.empty()) {
                // A start image that is refused does not fail the Open: the session stands without
                // an image, and the state carries the reason and the number of frames to choose
                // from.
                try {
                    session_->loadImage(image);
                } catch (const Refused& e) {
                    session_->setNotice(e.what(), e.frames());
                }
            }
            return sendState();
        }
        case Op::Image: {
            const auto name = in.text();
            const auto bytes = in.bytes();
            const std::int32_t frame = in.i32();
            in.end();
            // A negative number means no frame was chosen; 0 is a real choice, the first frame.
            return read(bytes, name, frame >= 0 ? std::optional<int>(frame) : std::nullopt);
        }
        case Op::Click: {
            const WORD id = in.u16();
            in.end();
            session().click(id);
            return sendState();
        }
        case Op::Drag: {
            const WORD id = in.u16();
            const std::int32_t position = in.i32();
            in.end();
            session().drag(id, position);
            return sendState();
        }
        case Op::Seed: {
            // The seed is in the body for a reroll too, and is read and ignored then.
            const bool reroll = in.u8() != 0;
            const std::int32_t seed = in.i32();
            in.end();
            if (reroll)
                session().rerollSeed();
            else
                session().setSeed(seed);
            return sendState();
        }
        case Op::Render: {
            const int job = in.i32();
            in.end();
            return render(job);
        }
        case Op::View: {
            // Each field is read in a statement of its own, as the arguments of a single call have
            // no fixed order of evaluation. The session checks the ranges.
            ViewArea area;
            const int job = in.i32();
            area.x = in.i32();
            area.y = in.i32();
            area.width = in.i32();
            area.height = in.i32();
            area.step = in.i32();
            in.end();
            return channel_.send(Op::Viewed, FrameWriter().bytes(session().view(job, area)).take());
        }
        case Op::Encode: {
            const int job = in.i32();
            const auto format = in.text();
            const auto effect = in.text();
            in.end();
            return encode(job, format, effect);
        }
        case Op::Files: {
            in.end();
            const auto files = session().files();
            FrameWriter out;
            // The count goes first, then a name and its bytes for each file, so the reader knows
            // how many pairs follow.
            out.i32(static_cast<std::int32_t>(files.size()));
            for (const auto& file : files) out.text(file.name).bytes(file.bytes);
            return channel_.send(Op::FileList, out.take());
        }
        case Op::Query: in.end(); return sendState();
        // A Cancel that arrives just after its run finished lands here. It gets no reply, because
        // the server would take one for the answer to its next request.
        case Op::Cancel: return;  // nothing is running
        default: throw std::runtime_error("the worker was sent an unknown request");
        }
    }

    Channel channel_;
    std::filesystem::path folder_;
    io::ReadLimits limits_;
    // Empty when Open named no image.
    std::string startImage_;
    std::unique_ptr<WorkerSession> session_;
    // Set only by stopAsked(); a channel closed between requests ends run() directly.
    bool gone_ = false;
};

}  // namespace

int runWorker(int channelFd, const std::filesystem::path& folder, const io::ReadLimits& limits)
{
    try {
        // A ProtocolError is the one failure turned into status 1 here; the server can put that
        // status in its reason text.
        return Worker(channelFd, folder, limits).run();
    } catch (const ProtocolError&) {
        // The server has gone or spoke nonsense: nothing is left to answer.
        return 1;
    }
}

}  // namespace fx::web
