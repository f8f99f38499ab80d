// The one exception type of image file input and output. Its message is a
// single line meant to follow "fx: error: ".
#pragma once

#include <stdexcept>

namespace fx::io {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace fx::io
