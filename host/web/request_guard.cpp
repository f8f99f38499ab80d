/*
 * Decides whether a request may be served, from its headers, path and tokens alone.
 * RequestGuard::check tests the Host first, then the Origin, then the token, and the first failure
 * is the verdict that refusal puts into words. The guard's port and token are set once in the
 * constructor and only read afterwards. checkContentLength and randomHex128 stand apart and share
 * no state with it.
 */
#include "host/web/request_guard.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace fx::web {
namespace {

// Folds only ASCII letters, so the result does not depend on the locale.
bool sameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

RequestGuard::RequestGuard(int port, std::string token) : port_(std::to_string(port)), token_(std::move(token))
{
    // An absent token arrives as an empty view, which rightToken would accept if token_ were empty
    // too.
    if (token_.empty()) throw std::invalid_argument("the page token must not be empty");
}

// The port is required and compared as text. For port 8765, "LocalHost:8765" matches with 9 + 1 +
// 4 characters. The size test comes first, so the index and substr after it stay in range.
bool RequestGuard::ownHost(std::string_view host) const
{
    for (std::string_view name : {"127.0.0.1", "localhost"}) {
        if (host.size() == name.size() + 1 + port_.size() && sameNoCase(host.substr(0, name.size()), name) &&
            host[name.size()] == ':' && host.substr(name.size() + 1) == port_)
            return true;
    }
    return false;
}

bool RequestGuard::ownOrigin(std::string_view origin) const
{
    constexpr std::string_view scheme = "http://";
    return origin.size() > scheme.size() && sameNoCase(origin.substr(0, scheme.size()), scheme) &&
           ownHost(origin.substr(scheme.size()));
}

// Compared in time that does not depend on where they differ.
bool RequestGuard::rightToken(std::string_view candidate) const
{
    if (candidate.size() != token_.size()) return false;
    // Differing bits pile up in diff and are never cleared: 'a' against 'c' leaves 2, whatever the
    // later characters are.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < token_.size(); ++i) diff |= static_cast<unsigned char>(candidate[i] ^ token_[i]);
    return diff == 0;
}

Verdict RequestGuard::check(const RequestFacts& request) const
{
    if (!ownHost(request.host)) return Verdict::ForeignHost;
    // A request without an Origin passes this step, since browsers leave the header out of
    // ordinary page loads.
    if (!request.origin.empty() && !ownOrigin(request.origin)) return Verdict::ForeignOrigin;
    const bool reading = request.method == "GET" || request.method == "HEAD";
    const bool api = request.path.starts_with("/api/");
    // Page files stop here because the page has to load before it can send a token. A POST goes on
    // to the token test whatever its path.
    if (reading && !api) return Verdict::Allowed;
    if (rightToken(request.headerToken)) return Verdict::Allowed;
    if (reading && rightToken(request.queryToken)) return Verdict::Allowed;
    return Verdict::MissingToken;
}

LengthVerdict checkContentLength(std::string_view header, std::size_t maxBytes)
{
    if (header.empty()) return LengthVerdict::Fine;
    std::size_t length = 0;
    for (char c : header) {
        if (c < '0' || c > '9') return LengthVerdict::Malformed;
        // Tested before multiplying, so length cannot overflow however many digits come. With
        // maxBytes 100, "100" passes as 10 > 10 is false, but "101" is too large as 10 > (100 - 1)
        // / 10 = 9.
        if (length > (maxBytes - static_cast<std::size_t>(c - '0')) / 10) return LengthVerdict::TooLarge;
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return LengthVerdict::Fine;
}

std::string_view refusal(Verdict verdict)
{
    switch (verdict) {
    case Verdict::ForeignHost: return "the request names another server in its Host header";
    case Verdict::ForeignOrigin: return "the request comes from another site";
    case Verdict::MissingToken: return "the request does not carry this page's token";
    default: return "";
    }
}

std::string randomHex128()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from got until all 16 are filled. Any other error throws, as the rest of the array would
    // still be zeros.
    while (got < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("no random numbers from the system");
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (auto b : bytes) {
        // The high half goes first, so 0x3F becomes "3f" and 16 bytes give 32 digits.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

}  // namespace fx::web
