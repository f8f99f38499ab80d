// The effect's own panel, live while the filter's dialog is open: opened
// over a one-pixel image of the drawable's kind, worked from the filter's
// values and then from every click and drag the dialog passes on. A new
// seed opens it again, the same settings and actions worked on it anew.
// Only one activation of a plug-in exists in a process (its module globals
// and window world are the process's): the preview runs in another.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/effect_session.h"
#include "host/gimp/filter_values.h"
#include "host/run/live_panel.h"
#include "platform/win16/host_api.h"
#include "tools/fxrc/resource_files.h"

namespace fx::gimp {

class LivePanel {
public:
    // A message box the plug-in shows after an action (its help text).
    using ShowBox = std::function<void(const std::string& caption, const std::string& text)>;

    // Throws run::SettingRefused for values the panel refuses, PluginError,
    // NoPanelError.
    LivePanel(std::string_view effect, PixelFormat format, const FilterValues& start, ShowBox showBox = {});
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;

    std::string_view effect() const { return effect_; }
    HWND panel() const { return live_.panel(); }
    // The plug-in's bitmaps and cursors as fx resources gives them.
    const std::vector<fxrc::ResourceFile>& files() const { return files_; }

    // A click or a drag as a person makes it; false, and nothing happens,
    // for a control that is missing, disabled or of the other kind.
    bool click(WORD id);
    bool drag(WORD id, int position);

    std::int32_t seed() const { return live_.seed(); }
    // Opens the panel again with the clock at `seed`.
    void setSeed(std::int32_t seed) { live_.setSeed(seed); }

    // The filter's values the panel holds now: each row's slider position
    // or checked choice (a row whose mode button is not checked at its
    // default), and the seed.
    FilterValues values() const;

private:
    std::string effect_;
    // An action its panel no longer takes is kept, for a later opening.
    run::LivePanel live_;
    std::vector<fxrc::ResourceFile> files_;
};

}  // namespace fx::gimp
