// The guard's verdicts, case by case: the Host header, the Origin, and the
// token in the header or (GET only) the query.
#include <gtest/gtest.h>

#include "host/web/request_guard.h"

namespace fx::web {
namespace {

// 32 lowercase hex digits, the same shape randomHex128 gives. The table's near misses differ from
// it in the last digit or in length.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// One request and the verdict it must get. A field that a case leaves out keeps its default, which
// is how a missing Host, Origin or token is written.
struct GuardCase {
    const char* what;
    RequestFacts request;
    Verdict expected;
};

// The cases also pin which refusal wins: a wrong host is reported as ForeignHost and a foreign
// origin as ForeignOrigin even when the right token comes along. A test of the token therefore has
// to send a good host first.
TEST(RequestGuardTest, Verdicts)
{
    const RequestGuard guard(8765, kToken);
    const GuardCase cases[] = {
        {"the page, own host", {.method = "GET", .path = "/", .host = "127.0.0.1:8765"}, Verdict::Allowed},
        {"the page as localhost", {.method = "GET", .path = "/", .host = "localhost:8765"}, Verdict::Allowed},
        {"localhost in capitals", {.method = "GET", .path = "/fx.js", .host = "LocalHost:8765"}, Verdict::Allowed},
        {"no Host", {.method = "GET", .path = "/"}, Verdict::ForeignHost},
        {"rebound name", {.method = "GET", .path = "/", .host = "attacker.example:8765"}, Verdict::ForeignHost},
        {"own address, other port", {.method = "GET", .path = "/", .host = "127.0.0.1:8766"}, Verdict::ForeignHost},
        {"port missing", {.method = "GET", .path = "/", .host = "127.0.0.1"}, Verdict::ForeignHost},
        {"longer port", {.method = "GET", .path = "/", .host = "127.0.0.1:87650"}, Verdict::ForeignHost},
        {"name ending like ours", {.method = "GET", .path = "/", .host = "x127.0.0.1:8765"}, Verdict::ForeignHost},
        {"other loopback address", {.method = "GET", .path = "/", .host = "127.0.0.2:8765"}, Verdict::ForeignHost},
        {"wrong host with token",
         {.method = "POST", .path = "/api/sessions", .host = "evil:8765", .headerToken = kToken},
         Verdict::ForeignHost},
        {"api read without token",
         {.method = "GET", .path = "/api/effects", .host = "127.0.0.1:8765"},
         Verdict::MissingToken},
        {"api read, header token",
         {.method = "GET", .path = "/api/effects", .host = "127.0.0.1:8765", .headerToken = kToken},
         Verdict::Allowed},
        {"api read, query token",
         {.method = "GET", .path = "/api/s/1/events", .host = "127.0.0.1:8765", .queryToken = kToken},
         Verdict::Allowed},
        {"post without token",
         {.method = "POST", .path = "/api/sessions", .host = "127.0.0.1:8765"},
         Verdict::MissingToken},
        {"post, token in the query only",
         {.method = "POST", .path = "/api/sessions", .host = "127.0.0.1:8765", .queryToken = kToken},
         Verdict::MissingToken},
        {"post, wrong token",
         {.method = "POST",
          .path = "/api/sessions",
          .host = "127.0.0.1:8765",
          .headerToken = "0123456789abcdef0123456789abcdee"},
         Verdict::MissingToken},
        {"post, token cut short",
         {.method = "POST", .path = "/api/sessions", .host = "127.0.0.1:8765", .headerToken = "0123456789abcdef"},
         Verdict::MissingToken},
        {"post, right token",
         {.method = "POST", .path = "/api/sessions", .host = "127.0.0.1:8765", .headerToken = kToken},
         Verdict::Allowed},
        {"post outside the api still needs it",
         {.method = "POST", .path = "/", .host = "127.0.0.1:8765"},
         Verdict::MissingToken},
        {"own origin",
         {.method = "POST",
          .path = "/api/sessions",
          .host = "127.0.0.1:8765",
          .origin = "http://127.0.0.1:8765",
          .headerToken = kToken},
         Verdict::Allowed},
        {"own origin as localhost",
         {.method = "POST",
          .path = "/api/sessions",
          .host = "127.0.0.1:8765",
          .origin = "http://localhost:8765",
          .headerToken = kToken},
         Verdict::Allowed},
        {"foreign origin with the token",
         {.method = "POST",
          .path = "/api/sessions",
          .host = "127.0.0.1:8765",
          .origin = "http://attacker.example",
          .headerToken = kToken},
         Verdict::ForeignOrigin},
        {"opaque origin",
         {.method = "POST", .path = "/api/sessions", .host = "127.0.0.1:8765", .origin = "null", .headerToken = kToken},
         Verdict::ForeignOrigin},
        {"https origin of our address",
         {.method = "GET", .path = "/", .host = "127.0.0.1:8765", .origin = "https://127.0.0.1:8765"},
         Verdict::ForeignOrigin},
    };
    // EXPECT lets the loop go on after a failure, so one run shows every case that is off, named
    // by its `what`.
    for (const auto& c : cases) EXPECT_EQ(guard.check(c.request), c.expected) << c.what;
}

// The check works on the header's text, so an oversized or unreadable length can be refused
// without reading a byte of the body.
TEST(RequestGuardTest, ContentLengthsAreJudgedBeforeTheBody)
{
    struct Case {
        const char* header;
        LengthVerdict expected;
    };
    // An absent length, given as an empty text, is fine. Leading zeros do not count towards the
    // size: 0001000 is still 1000. The 26-digit number does not fit 64 bits and must come out as
    // TooLarge, neither wrapped to a small value nor called malformed. Signs, spaces and exponents
    // are malformed, even 1e3, which would equal the limit.
    const Case cases[] = {
        {"", LengthVerdict::Fine},         {"0", LengthVerdict::Fine},
        {"1000", LengthVerdict::Fine},     {"1001", LengthVerdict::TooLarge},
        {"0001000", LengthVerdict::Fine},  {"99999999999999999999999999", LengthVerdict::TooLarge},
        {"-1", LengthVerdict::Malformed},  {"abc", LengthVerdict::Malformed},
        {"12 ", LengthVerdict::Malformed}, {"1e3", LengthVerdict::Malformed},
        {"+5", LengthVerdict::Malformed},
    };
    // The limit is inclusive: with 1000 here, 1000 passes and 1001 does not.
    for (const auto& c : cases) EXPECT_EQ(checkContentLength(c.header, 1000), c.expected) << c.header;
}

TEST(RequestGuardTest, EveryRefusalSaysWhy)
{
    // An empty text stands for no refusal, so each real refusal below must have words of its own.
    // A new Verdict has to be added to the list by hand to be covered.
    EXPECT_EQ(refusal(Verdict::Allowed), "");
    for (Verdict v : {Verdict::ForeignHost, Verdict::ForeignOrigin, Verdict::MissingToken})
        EXPECT_FALSE(refusal(v).empty());
}

TEST(RequestGuardTest, AnEmptyTokenIsRefusedAtConstruction)
{
    // Without this rule a request that carries no token could compare equal to the guard's own
    // empty one.
    EXPECT_THROW(RequestGuard(8765, ""), std::invalid_argument);
}

TEST(RequestGuardTest, RandomTokensAreHexAndDiffer)
{
    const std::string a = randomHex128();
    const std::string b = randomHex128();
    // 128 bits at 4 bits a digit make 32 digits, so leading zeros must be kept. The session tests
    // cut ids out of answers by this length.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Two random 128-bit values are equal with a chance of 1 in 2^128, so a match here means the
    // generator repeats itself.
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace fx::web
