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
inline std::string renamed(std::string message, const std::string& from, const std::string& to)
{
    for (auto at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size()))
        message.replace(at, from.size(), to);
    return message;
}

}  // namespace fx::io
