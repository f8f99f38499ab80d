/*
 * Carries a preview's request and its reply over a socket as a plain run of fields without names
 * or tags. Writer gathers the small fields and sends them ahead of the pixel bytes; Reader takes
 * them off one at a time. Each receive function must therefore read the same fields, in the same
 * order and widths, as its send function writes. Numbers travel in the machine's own byte order,
 * so both ends must agree on it. After a failed read the place in the stream is lost, and the
 * message is given up as a whole.
 */
#include "host/gimp/preview_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "host/run/effect_list.h"

namespace fx::gimp {
namespace {

// The longest text the reader accepts, 1,048,576 bytes; the writer does not check it.
constexpr std::uint32_t kMostText = 1 << 20;
// The first byte of a reply, telling whether pixels or a message follows.
constexpr std::uint8_t kResult = 0;
constexpr std::uint8_t kFailure = 1;

// Not a signal when the other side has gone: the write fails.
bool sendAll(int fd, std::span<const std::uint8_t> bytes)
{
    // The socket may take only part of the bytes in one call, so the loop goes on with the rest.
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // A signal broke in before anything was sent: try again.
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return true;
}

bool receiveAll(int fd, std::span<std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t got = ::read(fd, bytes.data(), bytes.size());
        if (got < 0 && errno == EINTR) continue;
        // Zero means the other side has closed; a message cut off there counts as failed, even if
        // part of it arrived.
        if (got <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(got));
    }
    return true;
}

class Writer {
public:
    // The type decides how many bytes are written, so callers cast to a fixed width.
    template <typename T>
    void number(T value)
    {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + sizeof value);
        // Copied bytewise, since a number may start at an offset not aligned for its type.
        std::memcpy(bytes_.data() + at, &value, sizeof value);
    }
    void text(std::string_view value)
    {
        // The length goes first and no zero byte ends the text: "abc" takes 4 + 3 = 7 bytes, and a
        // text may hold zero bytes itself.
        number(static_cast<std::uint32_t>(value.size()));
        bytes_.insert(bytes_.end(), value.begin(), value.end());
    }
    // Three numbers of 4 bytes and one of 8 make a header of 20 bytes.
    void pixelsHeader(const run::Pixels& pixels)
    {
        number(static_cast<std::int32_t>(pixels.width));
        number(static_cast<std::int32_t>(pixels.height));
        number(static_cast<std::int32_t>(pixels.layout));
        number(static_cast<std::uint64_t>(pixels.bytes.size()));
    }
    // The pixels' bytes follow the header without a copy.
    bool send(int fd, std::span<const std::uint8_t> tail = {}) const
    {
        return sendAll(fd, bytes_) && sendAll(fd, tail);
    }

private:
    std::vector<std::uint8_t> bytes_;
};

class Reader {
public:
    explicit Reader(int fd) : fd_(fd) {}

    template <typename T>
    std::optional<T> number()
    {
        T value{};
        if (!receiveAll(fd_, {reinterpret_cast<std::uint8_t*>(&value), sizeof value})) return std::nullopt;
        return value;
    }
    std::optional<std::string> text()
    {
        const auto size = number<std::uint32_t>();
        // Checked before the string is made, so that a wrong length cannot ask for gigabytes.
        if (!size || *size > kMostText) return std::nullopt;
        std::string value(*size, '\0');
        if (!receiveAll(fd_, {reinterpret_cast<std::uint8_t*>(value.data()), value.size()})) return std::nullopt;
        return value;
    }
    // Pixels whose size is what their width, height and layout make.
    std::optional<run::Pixels> pixels()
    {
        const auto width = number<std::int32_t>();
        const auto height = number<std::int32_t>();
        const auto layout = number<std::int32_t>();
        const auto size = number<std::uint64_t>();
        // Negative numbers are turned away before the casts below would make them huge; Rgba is
        // the highest layout number accepted.
        if (!width || !height || !layout || !size || *width < 0 || *height < 0 || *layout < 0 ||
            *layout > static_cast<int>(run::PixelLayout::Rgba))
            return std::nullopt;
        run::Pixels pixels{*width, *height, static_cast<run::PixelLayout>(*layout), {}};
        // Multiplied in 64 bits, as 70000 by 70000 pixels already exceed 32. At 100 by 50 with
        // four channels the size must be 20000.
        if (*size != static_cast<std::uint64_t>(*width) * static_cast<std::uint64_t>(*height) *
                         static_cast<std::uint64_t>(run::channelsOf(pixels.layout)))
            return std::nullopt;
        pixels.bytes.resize(*size);
        if (!receiveAll(fd_, pixels.bytes)) return std::nullopt;
        return pixels;
    }

private:
    int fd_;
};

}  // namespace

bool sendRequest(int fd, const FilterRun& filter, const run::Pixels& source)
{
    Writer out;
    out.text(filter.effect);
    const auto values = storedValues(filter.values);
    // The settings go as the bytes storedValues makes, zero bytes included, which the length
    // prefix allows.
    out.text({reinterpret_cast<const char*>(values.data()), values.size()});
    for (const int side : {filter.region.x, filter.region.y, filter.region.width, filter.region.height})
        out.number(static_cast<std::int32_t>(side));
    out.text(filter.sourceName);
    out.pixelsHeader(source);
    return out.send(fd, source.bytes);
}

bool sendReply(int fd, const PreviewReply& reply)
{
    Writer out;
    if (const auto* pixels = std::get_if<run::Pixels>(&reply)) {
        out.number(kResult);
        out.pixelsHeader(*pixels);
        return out.send(fd, pixels->bytes);
    }
    out.number(kFailure);
    out.text(std::get<std::string>(reply));
    return out.send(fd);
}

std::optional<PreviewRequest> receiveRequest(int fd)
{
    Reader in(fd);
    const auto name = in.text();
    if (!name) return std::nullopt;
    // A name that is not in the list of effects ends the request here. FilterRun holds only a view
    // of the name, so it is given the list's and not the local text read above.
    const auto known = run::knownEffects();
    const auto effect = std::ranges::find(known, std::string_view(*name), &run::KnownEffect::name);
    if (effect == known.end()) return std::nullopt;
    const auto stored = in.text();
    if (!stored) return std::nullopt;
    auto values = restoredValues(effect->name, {reinterpret_cast<const std::uint8_t*>(stored->data()), stored->size()});
    const auto x = in.number<std::int32_t>();
    const auto y = in.number<std::int32_t>();
    const auto width = in.number<std::int32_t>();
    const auto height = in.number<std::int32_t>();
    auto sourceName = in.text();
    auto source = in.pixels();
    // One check covers all the fields: after a broken connection the later reads come back empty
    // as well.
    if (!values || !x || !y || !width || !height || !sourceName || !source) return std::nullopt;
    return PreviewRequest{{effect->name, std::move(*values), {*x, *y, *width, *height}, std::move(*sourceName)},
                          std::move(*source)};
}

std::optional<PreviewReply> receiveReply(int fd)
{
    Reader in(fd);
    const auto kind = in.number<std::uint8_t>();
    // An empty kind equals neither constant, so a failed read falls through to the empty result,
    // as an unknown kind does.
    if (kind == kResult) {
        if (auto pixels = in.pixels()) return PreviewReply{std::move(*pixels)};
    } else if (kind == kFailure) {
        if (auto message = in.text()) return PreviewReply{std::move(*message)};
    }
    return std::nullopt;
}

}  // namespace fx::gimp
