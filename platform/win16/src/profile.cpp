// GetProfileString over a WIN.INI file read with inih. The file is read on
// every call; callers that need speed keep what they read.
#include <ini.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win16/host_api.h"
#include "platform/win16/win16.h"

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> configuredProfile;

std::optional<fs::path> profilePath()
{
    if (configuredProfile) return configuredProfile;
    if (const char* env = std::getenv("FX_WIN_INI"); env != nullptr && *env != '\0') return fs::path(env);
    return std::nullopt;
}

struct Lookup {
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

int onEntry(void* user, const char* section, const char* name, const char* value)
{
    auto& lookup = *static_cast<Lookup*>(user);
    // The first entry wins, as in Windows; later duplicates (and the
    // continuation lines inih reports under the same name) are ignored.
    if (!lookup.value && strcasecmp(section, lookup.section) == 0 && strcasecmp(name, lookup.key) == 0)
        lookup.value = value;
    return 1;
}

// Windows drops one pair of matching quotes around a value.
std::string_view unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

void win16::setProfilePath(std::optional<fs::path> path)
{
    configuredProfile = std::move(path);
}

extern "C" INT GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                                INT cbReturnBuffer)
{
    if (lpszReturnBuffer == nullptr || cbReturnBuffer <= 0) return 0;

    std::string_view answer = lpszDefault != nullptr ? lpszDefault : "";
    Lookup lookup{lpszSection, lpszEntry, std::nullopt};
    // Listing sections or keys (a null section or key) is not offered: such a
    // call answers the default.
    if (lpszSection != nullptr && lpszEntry != nullptr) {
        if (const auto path = profilePath()) {
            // A missing or unreadable file answers the default; a malformed
            // line only loses that line, inih goes on with the rest.
            ini_parse(path->c_str(), onEntry, &lookup);
            if (lookup.value) answer = unquote(*lookup.value);
        }
    }

    const size_t room = static_cast<size_t>(cbReturnBuffer) - 1;
    const size_t count = answer.size() < room ? answer.size() : room;
    std::memmove(lpszReturnBuffer, answer.data(), count);
    lpszReturnBuffer[count] = '\0';
    return static_cast<INT>(count);
}
