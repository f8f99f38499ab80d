/*
 * Sends and receives length-prefixed frames on a stream socket and packs the fields inside their
 * bodies. A body built with FrameWriter goes out through Channel::send(), comes back from
 * receive() and is taken apart by FrameReader, which must ask for the fields in the order they
 * were written, as nothing in the bytes marks their types. Numbers go low byte first at both
 * levels. Trouble with the stream throws ProtocolError, trouble within a body BadFrame.
 */
#include "host/web/channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace fx::web {
namespace {

// False at the end of the stream before any byte; throws when it ends within.
bool readFully(int fd, std::uint8_t* to, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::recv(fd, to + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw ProtocolError("the channel failed while reading");
        if (r == 0) {
            if (got == 0) return false;
            throw ProtocolError("the channel closed within a frame");
        }
        got += static_cast<std::size_t>(r);
    }
    return true;
}

void writeFully(int fd, const std::uint8_t* from, std::size_t n)
{
    std::size_t sent = 0;
    while (sent < n) {
        // send() may take only a part, so the loop goes on from there. MSG_NOSIGNAL makes a
        // vanished peer an error return instead of a SIGPIPE.
        const ssize_t w = ::send(fd, from + sent, n - sent, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw ProtocolError("the other end of the channel has gone");
        sent += static_cast<std::size_t>(w);
    }
}

}  // namespace

FrameWriter& FrameWriter::u8(std::uint8_t v)
{
    out_.push_back(v);
    return *this;
}

FrameWriter& FrameWriter::u16(std::uint16_t v)
{
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
}

FrameWriter& FrameWriter::i32(std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<std::uint8_t>(u >> shift));
    return *this;
}

FrameWriter& FrameWriter::text(std::string_view v)
{
    return bytes({reinterpret_cast<const std::uint8_t*>(v.data()), v.size()});
}

FrameWriter& FrameWriter::bytes(std::span<const std::uint8_t> v)
{
    // The text "ab" becomes 02 00 00 00 61 62. A size past the int32 range would wrap, but a body
    // that large is beyond kMaxFrame and Channel::send() refuses it.
    i32(static_cast<std::int32_t>(v.size()));
    out_.insert(out_.end(), v.begin(), v.end());
    return *this;
}

std::span<const std::uint8_t> FrameReader::take(std::size_t n)
{
    // at_ never exceeds the size, so the subtraction cannot wrap, whereas at_ + n could. A failed
    // take leaves at_ where it was.
    if (n > body_.size() - at_) throw BadFrame("a frame is shorter than its fields");
    auto part = body_.subspan(at_, n);
    at_ += n;
    return part;
}

std::uint8_t FrameReader::u8()
{
    return take(1)[0];
}

std::uint16_t FrameReader::u16()
{
    const auto b = take(2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::int32_t FrameReader::i32()
{
    const auto b = take(4);
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | b[static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(u);
}

std::string FrameReader::text()
{
    const auto b = bytes();
    return {b.begin(), b.end()};
}

std::vector<std::uint8_t> FrameReader::bytes()
{
    const auto b = bytesView();
    return {b.begin(), b.end()};
}

std::span<const std::uint8_t> FrameReader::bytesView()
{
    const std::int32_t n = i32();
    // Tested before the cast, which would turn -1 into a huge size.
    if (n < 0) throw BadFrame("a frame holds a negative length");
    return take(static_cast<std::size_t>(n));
}

void FrameReader::end() const
{
    if (at_ != body_.size()) throw BadFrame("a frame holds more than its fields");
}

Channel::~Channel()
{
    if (fd_ >= 0) ::close(fd_);
}

void Channel::send(Op op, std::span<const std::uint8_t> body)
{
    // The length counts the op byte: a body of 3 bytes announces 4. Refusing before any byte is
    // written leaves the stream usable.
    if (body.size() + 1 > kMaxFrame) throw ProtocolError("a frame is too large to send");
    const auto length = static_cast<std::uint32_t>(body.size() + 1);
    const std::array<std::uint8_t, 5> head{static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                                           static_cast<std::uint8_t>(length >> 16),
                                           static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(op)};
    // Held across both writes, or another thread's frame could land between this head and its
    // body.
    const std::lock_guard lock(sending_);
    writeFully(fd_, head.data(), head.size());
    if (!body.empty()) writeFully(fd_, body.data(), body.size());
}

std::optional<Frame> Channel::receive()
{
    std::array<std::uint8_t, 5> head{};
    if (!readFully(fd_, head.data(), 4)) return std::nullopt;
    const std::uint32_t length =
        head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<std::uint32_t>(head[3]) << 24);
    // Checked before the body is allocated, so an announced length cannot claim more than
    // kMaxFrame; 0 would leave no room for the op byte.
    if (length == 0 || length > kMaxFrame) throw ProtocolError("a frame announces an impossible length");
    if (!readFully(fd_, head.data() + 4, 1)) throw ProtocolError("the channel closed within a frame");
    Frame frame{static_cast<Op>(head[4]), std::vector<std::uint8_t>(length - 1)};
    if (!frame.body.empty() && !readFully(fd_, frame.body.data(), frame.body.size()))
        throw ProtocolError("the channel closed within a frame");
    return frame;
}

bool Channel::readable(int timeoutMs) const
{
    pollfd p{fd_, POLLIN, 0};
    int r = 0;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    // A hang-up or an error counts as well, so that receive() gets to report it. One byte is
    // enough for true; receive() then waits for the rest of the frame.
    return r > 0;
}

}  // namespace fx::web
