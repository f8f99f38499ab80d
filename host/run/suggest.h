// "Did you mean": the known word closest to a misspelled one.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace fx::run {

// The candidate within a small edit distance of `word` (letters left out,
// added, changed or swapped; case ignored), the closest first; empty when
// none is close enough to be a likely misspelling.
std::string closestWord(std::string_view word, std::span<const std::string> candidates);

// " (did you mean 'WORD'?)" for the closest candidate, or "".
std::string didYouMean(std::string_view word, std::span<const std::string> candidates);

}  // namespace fx::run
