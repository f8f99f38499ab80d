// The exception types of image file input and output. An Error's message is
// a single line meant to follow "fx: error: ".
#pragma once

#include <exception>
#include <stdexcept>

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

}  // namespace fx::io
