// The one error type of fxrc: a message that already names the place
// ("file:line: what went wrong"), printed as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace fxrc {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "file:line: message" (line 0: "file: message").
std::string at(const std::string& file, int line, const std::string& message);

}  // namespace fxrc
