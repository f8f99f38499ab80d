// The plug-in file of an effect named by the user, with fx's words when
// there is none.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace fx::run {

// No plug-in for the name: `known` says whether fx was built with that
// effect (then it is not installed) or the name is none of its effects (the
// message lists them, with a likely spelling).
class EffectNotFound : public std::runtime_error {
public:
    EffectNotFound(const std::string& message, bool known) : std::runtime_error(message), known(known) {}
    bool known;
};

// The plug-in of the effect `name` (any case), from FX_PLUGIN_PATH, else
// `ownFolder`. Throws EffectNotFound.
std::filesystem::path locateEffect(const std::string& name, const std::filesystem::path& ownFolder);

}  // namespace fx::run
