// When a request has arrived, as the room judges it from the bytes so far:
// its head, and a small body of a given length.
#include <gtest/gtest.h>

#include "host/web/arrival_room.h"

namespace fx::web {
namespace {

TEST(ArrivalRoomTest, ARequestHasArrivedWithItsHeadAndASmallBody)
{
    const std::string get = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";
    // Ends without the blank line, so the cases below add their own headers and the closing
    // "\r\n\r\n"; their sizes count both.
    const std::string post = "POST /f HTTP/1.1\r\nHost: h\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        // The size to wait for, which may exceed the bytes given: with "Content-Length: 5" the
        // head adds 16 + 1 + 4 = 21 and the body 5, though only "ab" is there. Zero means the end
        // of the head is still to come.
        std::size_t wanted;
    };
    const Case cases[] = {
        {"nothing yet", "", 0},
        {"half a head", "GET / HTTP/1.1\r\nHost: h\r\n", 0},
        {"a head", get, get.size()},
        {"a head and the next one's start", get + "GET /a", get.size()},
        {"a small body, not all there", post + "Content-Length: 5\r\n\r\nab", post.size() + 21 + 5},
        {"its length in any case", post + "content-LENGTH:  5 \r\n\r\nab", post.size() + 23 + 5},
        {"a large body: the head alone", post + "Content-Length: 70000\r\n\r\n", post.size() + 25},
        {"a length that is no number", post + "Content-Length: 5x\r\n\r\n", post.size() + 22},
        {"a chunked body: the head alone", post + "Transfer-Encoding: chunked\r\n\r\n5\r\n", post.size() + 30},
        {"a body that waits for 100 Continue", post + "Expect: 100-continue\r\nContent-Length: 5\r\n\r\n",
         post.size() + 43},
        {"a head too long to wait for", "GET /" + std::string(20000, 'a'), 20005},
    };
    // Default limits put 5 bytes of body on the waiting side and 70000 on the head-alone side.
    for (const auto& c : cases) EXPECT_EQ(arrivalSize(c.bytes, ArrivalLimits{}), c.wanted) << c.what;
}

}  // namespace
}  // namespace fx::web
