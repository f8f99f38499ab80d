// Reading the state JSON in tests: one panel item by its id, one field of
// it, as text. The state's shape is known; no JSON library is needed.
#pragma once

#include <string>

namespace fx::web::test {

// The item object of the control with that id, braces included; empty when
// there is none.
std::string itemOf(const std::string& state, int id);
// A field's value as written ("40", "\"40%\"", "true"), from the first
// place it appears; "(no FIELD)" when it does not.
std::string fieldOf(const std::string& json, const std::string& field);
// The same for the control with that id.
std::string fieldOf(const std::string& state, int id, const std::string& field);

}  // namespace fx::web::test
