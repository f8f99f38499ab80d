// The effects' option rows as Python sees them: keyword names (red_cyan for
// --red-cyan), the rows as data, and their text for the docstrings.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace fx::python {

// The keyword of an option ("red_cyan" for "red-cyan"), and back.
std::string keywordOf(std::string_view option);
std::string optionOf(std::string_view keyword);

// The rows of `effect` as a list of dicts: name, option, kind ("slider" or
// "choice"), range or choices, unit, default, help. Throws ValueError for
// an effect fx does not know, with fx's message.
pybind11::list optionRows(const std::string& effect);

// Every effect's options, effect by effect, as the docstrings list them.
std::string effectOptionsText();

}  // namespace fx::python
