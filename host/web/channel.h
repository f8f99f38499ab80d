// The pipe between the server and a session's worker process: frames of a
// 32-bit length, an operation byte and a body, over a local socket. Bodies
// are read through FrameReader, which refuses anything that runs past them.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fx::web {

enum class Op : std::uint8_t {
    // Server to worker.
    Open = 1,     // plug-in path, image path ("" for none)
    Image = 2,    // the name and the bytes of an image file (none: the starting image), its frame (-1: none chosen)
    Click = 3,    // control id
    Drag = 4,     // slider id, position
    Seed = 5,     // re-roll flag, seed
    Render = 6,   // job id: a run over the whole image, its result kept
    Cancel = 7,   // stops the run or encoding going on, if any
    Files = 8,    // the plug-in's resources as files
    Query = 9,    // the state as it is
    View = 10,    // job id, x, y, width, height, step: an area of its result
    Encode = 11,  // job id, format, effect name: its result as a file
    // Worker to server.
    State = 20,      // the session's state as JSON
    Refused = 21,    // why an action was refused, frames to choose from (0: none); the session goes on
    Progress = 22,   // done, total, stage (Stage)
    Rendered = 23,   // width, height
    Cancelled = 24,  // the render stopped on request
    Failed = 25,     // why a request failed; the session goes on
    FileList = 26,   // count, then name and bytes of each
    Viewed = 27,     // PNG bytes
    Encoded = 28,    // file name, bytes
};

// What a Progress frame counts.
enum class Stage : std::uint8_t {
    Applying = 0,  // rows the effect has done
    Encoding = 1,  // percent of the file written
    Reading = 2,   // rows of an upload decoded
};

// The channel itself failed: the other end has gone or sent no frame.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A whole frame whose body does not hold its fields: that request fails.
class BadFrame : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Frame {
    Op op;
    std::vector<std::uint8_t> body;
};

class FrameWriter {
public:
    FrameWriter& u8(std::uint8_t v);
    FrameWriter& u16(std::uint16_t v);
    FrameWriter& i32(std::int32_t v);
    FrameWriter& text(std::string_view v);
    FrameWriter& bytes(std::span<const std::uint8_t> v);
    std::vector<std::uint8_t> take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
};

class FrameReader {
public:
    explicit FrameReader(std::span<const std::uint8_t> body) : body_(body) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::int32_t i32();
    std::string text();
    std::vector<std::uint8_t> bytes();
    // The same, as a view into the body.
    std::span<const std::uint8_t> bytesView();
    // Throws unless every byte was read.
    void end() const;

private:
    std::span<const std::uint8_t> take(std::size_t n);
    std::span<const std::uint8_t> body_;
    std::size_t at_ = 0;
};

// One end of the socket, owned. Sending is safe from two threads at once.
class Channel {
public:
    static constexpr std::size_t kMaxFrame = std::size_t{1} << 30;

    explicit Channel(int fd) : fd_(fd) {}
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Throws ProtocolError when the other end has gone.
    void send(Op op, std::span<const std::uint8_t> body = {});
    // The next frame; nothing when the other end closed. Throws
    // ProtocolError for a frame that is too large or cut short.
    std::optional<Frame> receive();
    // Whether a frame (or the end) can be read within `timeoutMs`.
    bool readable(int timeoutMs) const;

private:
    int fd_;
    std::mutex sending_;
};

}  // namespace fx::web
