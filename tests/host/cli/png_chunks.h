// PNG chunks as bytes, for inputs that tests put together by hand.
#pragma once

#include <cstdint>
#include <string>

namespace fxtest {

// `value` appended as four bytes, high byte first.
void putBigEndian(std::string& out, std::uint32_t value);

// A chunk: length, type, data and its CRC-32.
std::string pngChunk(const std::string& type, const std::string& data);

}  // namespace fxtest
