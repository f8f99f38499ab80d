// What a request must show before the server acts on it. A local server is
// reachable from any page a person visits: a foreign Host header (DNS
// rebinding), a foreign Origin, or a state-changing request without the
// page's own token (a cross-site post) is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fx::web {

// The parts of a request the guard looks at; empty when absent.
struct RequestFacts {
    std::string_view method{};       // "GET", "POST", ...
    std::string_view path{};         // "/api/sessions"
    std::string_view host{};         // the Host header
    std::string_view origin{};       // the Origin header
    std::string_view headerToken{};  // the X-FX-Token header
    std::string_view queryToken{};   // the token query parameter (GET only)
};

enum class Verdict { Allowed, ForeignHost, ForeignOrigin, MissingToken };

class RequestGuard {
public:
    static constexpr std::string_view kTokenHeader = "X-FX-Token";
    static constexpr std::string_view kTokenParameter = "token";

    RequestGuard(int port, std::string token);

    // The page and its files need only the right Host; everything under
    // /api/ and every request that is no GET or HEAD needs the token too:
    // from the header, or for a GET (an event stream, a download link) from
    // the query.
    Verdict check(const RequestFacts& request) const;

    const std::string& token() const { return token_; }

private:
    bool ownHost(std::string_view host) const;
    bool ownOrigin(std::string_view origin) const;
    bool rightToken(std::string_view candidate) const;

    std::string port_;
    std::string token_;
};

// A request's Content-Length header (empty: none) against the largest body
// the server takes, judged before any of the body is read.
enum class LengthVerdict { Fine, Malformed, TooLarge };
LengthVerdict checkContentLength(std::string_view header, std::size_t maxBytes);

// Why a verdict refuses, for the error page.
std::string_view refusal(Verdict verdict);

// 32 lowercase hex digits from the system's random source.
std::string randomHex128();

}  // namespace fx::web
