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

// An Error whose message ends in advice for fx's command line, in
// parentheses; reason() is the message without it, for a host with other
// ways to change what it reads.
class AdvisedError : public Error {
public:
    AdvisedError(const std::string& reason, const std::string& advice)
        : Error(reason + " (" + advice + ")"), reason_(reason)
    {
    }
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// A file of several frames read without choosing one of them, or with one
// that cannot be read: `choices` frames from 0 can be (an animated PNG's
// first only).
class FramesError : public AdvisedError {
public:
    FramesError(const std::string& reason, const std::string& advice, int choices)
        : AdvisedError(reason, advice), choices_(choices)
    {
    }
    int choices() const { return choices_; }

private:
    int choices_;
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
