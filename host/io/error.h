// The exception types of image file input and output. An Error's message is
// a single line meant to follow "fx: error: ".
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace fx::io {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write stopped because the caller asked; nothing was written. Not an
// Error, so callers can tell a request from a failure.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Every mention of `from` in a message becomes `to`.
inline std::string renamed(const std::string& message, const std::string& from, const std::string& to)
{
    if (from.empty()) return message;
    std::string out;
    std::size_t at = 0;
    for (auto found = message.find(from); found != std::string::npos; found = message.find(from, at)) {
        out.append(message, at, found - at).append(to);
        at = found + from.size();
    }
    return out.append(message, at);
}

}  // namespace fx::io
