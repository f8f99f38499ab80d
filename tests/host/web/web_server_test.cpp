// The server's door: only 127.0.0.1, only its own Host, the token on every
// API call, bounded requests, and an error page (never a crash) for anything
// malformed.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/web/server_fixture.h"

namespace fx::web::test {
namespace {

// Each test starts a server of its own on a loopback port and talks to it over real connections,
// so no state passes from one test to the next. Well-formed requests go through an HTTP client,
// with the token and Host taken from the fixture. Requests that a client library would not send go
// out as raw bytes through exchange, and statusOf reads the status from the answer. Tests that
// send something hostile or broken then ask whether the server still answers.
TEST(WebServerTest, ThePageCarriesItsToken)
{
    RunningServer server;
    auto res = server.client().Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find(server.token()), std::string::npos);
    // Finding the token is not enough: a second placeholder left unfilled would still pass the
    // check above.
    EXPECT_EQ(res->body.find("@FX_TOKEN@"), std::string::npos);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
}

TEST(WebServerTest, ThePageFilesAreServedAndNothingElse)
{
    RunningServer server;
    struct Case {
        const char* path;
        int status;
    };
    // The page is served at "/" alone, so its file name gives 404. The climbing paths come both
    // plain and percent-encoded (%2e is a dot), because a path can be harmless before decoding and
    // climb after it.
    const Case cases[] = {
        {"/fx.js", 200},
        {"/fx.css", 200},
        {"/index.html", 404},
        {"/nothing.js", 404},
        {"/../CMakeLists.txt", 404},
        {"/%2e%2e/%2e%2e/etc/passwd", 404},
        {"/api/nothing", 404},
    };
    auto client = server.client();
    for (const auto& c : cases) {
        // The page's headers go with every path, so the 404 for /api/nothing comes from the
        // missing route and not from a missing token, which would give 403.
        auto res = client.Get(c.path, server.pageHeaders());
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
        if (c.status != 200) {
            EXPECT_NE(res->body.find("nothing here"), std::string::npos) << c.path;
        }
    }
}

TEST(WebServerTest, TheEffectsAreListedWithTheImageAndTheirControlsNames)
{
    auto options = testOptions();
    // Only the first effect gets a control. The second keeps an empty list, so the test sees both
    // a filled and an empty "controls" array. The options must be changed before they are moved
    // into the server.
    options.effects[0].controls = {{212, "Shape: square", "the wave's shape"}};
    RunningServer server(std::move(options));
    auto res = server.client().Get("/api/effects", server.pageHeaders());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    // The entry is matched as one piece of text, so the order of the fields and the lack of spaces
    // count as much as the values.
    EXPECT_NE(res->body.find(R"({"name":"wave","title":"Wave","usesSeed":false,"controls":[)"
                             R"({"id":212,"name":"Shape: square","help":"the wave's shape"}]})"),
              std::string::npos)
        << res->body;
    EXPECT_NE(res->body.find(R"({"name":"stucco","title":"Stucco","usesSeed":true,"controls":[]})"), std::string::npos);
    EXPECT_NE(res->body.find(R"("image":"chelsea.png")"), std::string::npos);
}

TEST(WebServerTest, AForeignHostIsRefusedEverywhere)
{
    RunningServer server;
    auto client = server.client();
    for (const std::string& host :
         {"attacker.example:" + std::to_string(server.port()), std::string("attacker.example"),
          "127.0.0.1:" + std::to_string(server.port() + 1)}) {
        for (const char* path : {"/", "/fx.js", "/api/effects"}) {
            // The right token is sent along, so the refusal can only come from the Host.
            auto res = client.Get(path, {{"Host", host}, {"X-FX-Token", server.token()}});
            ASSERT_TRUE(res) << host << path;
            EXPECT_EQ(res->status, 403) << host << path;
            EXPECT_NE(res->body.find("Host header"), std::string::npos) << host << path;
            // The page itself holds the token, so a refusal must not carry any of that page to a
            // foreign host.
            EXPECT_EQ(res->body.find(server.token()), std::string::npos) << host << path;
        }
    }
}

TEST(WebServerTest, TheApiWantsTheToken)
{
    RunningServer server;
    auto client = server.client();
    auto noToken = client.Get("/api/effects");
    ASSERT_TRUE(noToken);
    EXPECT_EQ(noToken->status, 403);
    // The text tells this 403 from the one for a foreign Host, which has the same status.
    EXPECT_NE(noToken->body.find("token"), std::string::npos);

    auto wrong = client.Post("/api/sessions", {{"X-FX-Token", std::string(32, '0')}}, "effect=wave",
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 403);

    // A form posted from another site carries its own Origin and no header.
    auto crossSite = client.Post("/api/sessions", {{"Origin", "http://attacker.example"}},
                                 "effect=wave&token=" + server.token(), "application/x-www-form-urlencoded");
    ASSERT_TRUE(crossSite);
    // Refused although the form's body holds the right token: a token among the form fields does
    // not open the API.
    EXPECT_EQ(crossSite->status, 403);

    // A token in the address is accepted too, here for a GET without the header.
    auto query = client.Get("/api/effects?token=" + server.token());
    ASSERT_TRUE(query);
    EXPECT_EQ(query->status, 200);
}

TEST(WebServerTest, AnOversizedUploadGetsAnErrorAndTheServerGoesOn)
{
    auto options = testOptions();
    options.maxUploadBytes = 4096;
    RunningServer server(std::move(options));
    // The body is 904 bytes over the limit of 4096. No session is called "whatever", yet the
    // answer is about the size and not about the session.
    auto res = server.client().Post("/api/s/whatever/image", server.pageHeaders(), std::string(5000, 'x'),
                                    "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 413);
    EXPECT_NE(res->body.find("larger than this server takes"), std::string::npos);
    EXPECT_TRUE(server.answers());
}

TEST(WebServerTest, MalformedRequestsGetAnErrorPageAndTheServerGoesOn)
{
    RunningServer server;
    const std::string host = "Host: " + server.host() + "\r\n";
    const std::string token = "X-FX-Token: " + server.token() + "\r\n";
    auto opened =
        server.client().Post("/api/sessions", server.pageHeaders(), "effect=wave", "application/x-www-form-urlencoded");
    ASSERT_TRUE(opened && opened->status == 201);
    // The session's id is cut from the reply by position, 32 characters from offset 12, so a
    // change in that reply's layout breaks the upload cases. The text stops after the token header
    // without the blank line; each case adds its own headers and ends them.
    const std::string upload = "POST /api/s/" + opened->body.substr(12, 32) + "/image HTTP/1.1\r\n" + host + token;
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // The binary case gives its length, 11, because its fifth byte is zero and a plain C string
    // would end after four. The last two 413 cases announce a body and never send it, so the
    // server has to answer from the length alone instead of waiting for the bytes.
    const Case cases[] = {
        {"no request line", "GARBAGE\r\n\r\n", 400},
        {"unknown version", "GET / HTTP/9.9\r\n" + host + "\r\n", 400},
        {"binary noise", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + "\r\n\r\n", 400},
        {"address too long", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414},
        {"header too long", "GET / HTTP/1.1\r\n" + host + "X: " + std::string(9000, 'b') + "\r\n\r\n", 400},
        {"length not a number", "POST /api/sessions HTTP/1.1\r\n" + host + token + "Content-Length: abc\r\n\r\n", 400},
        {"chunk size not a number", upload + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"a form sent in chunks",
         "POST /api/sessions HTTP/1.1\r\n" + host + token + "Transfer-Encoding: chunked\r\n\r\n5\r\nab=cd\r\n0\r\n\r\n",
         411},
        {"a post that does not say its length", "POST /api/sessions HTTP/1.1\r\n" + host + token + "\r\neffect=wave",
         411},
        {"a compressed upload", upload + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd", 415},
        {"a form larger than a form",
         "POST /api/sessions HTTP/1.1\r\n" + host + token + "Content-Length: 100000\r\n\r\n", 413},
        {"oversized by its length alone",
         "POST /api/sessions HTTP/1.1\r\n" + host + token + "Content-Length: 99999999999\r\n\r\n", 413},
        {"no Host at all", "GET / HTTP/1.1\r\n\r\n", 403},
    };
    for (const auto& c : cases) {
        const std::string answer = exchange("127.0.0.1", server.port(), c.request);
        EXPECT_EQ(statusOf(answer), c.status) << c.what << "\n" << answer.substr(0, 200);
        // A page for a person, or the error for the page's script.
        const bool explained =
            answer.find("<h1>") != std::string::npos || answer.find(R"({"error":)") != std::string::npos;
        EXPECT_TRUE(explained) << c.what;
        // Asked after each case and not once at the end, so a failure names the request that
        // stopped the server.
        EXPECT_TRUE(server.answers()) << c.what;
    }
}

TEST(WebServerTest, OnlyTheLoopbackAddressItselfIsBound)
{
    RunningServer server;
    const std::string get = "GET / HTTP/1.1\r\nHost: " + server.host() + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(statusOf(exchange("127.0.0.1", server.port(), get)), 200);
    // Another address of this machine finds nothing listening there.
    EXPECT_EQ(exchange("127.0.0.2", server.port(), get), "");
}

TEST(WebServerTest, AnAddressIsPrinted)
{
    WebServer server(testOptions());
    // Port 0 lets the system pick a free port, so the address can only be known after bind. No
    // request is served here.
    const int port = server.bind(0);
    EXPECT_EQ(server.address(), "http://127.0.0.1:" + std::to_string(port) + "/");
}

}  // namespace
}  // namespace fx::web::test
