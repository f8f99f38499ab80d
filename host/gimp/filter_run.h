// One run of an effect over pixels in memory, as fx apply makes it over a
// file: the settings, seed and region given, the plug-in's alpha handling
// and checks its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/gimp/area.h"
#include "host/gimp/filter_values.h"
#include "host/run/effect_run.h"

namespace fx::gimp {

struct FilterRun {
    std::string_view effect;
    FilterValues values;
    Area region;             // fx apply's --region
    std::string sourceName;  // how messages name the pixels
};

// The whole result of the run over `source` (its pixels outside the region
// as they were); nothing once `cancelled` answered true. `progress` hears
// 0..1 on this thread, about ten times a second, while the run goes on in
// another, which asks `cancelled`. Throws run::SettingRefused, run::RunError
// or PluginError as the run component does.
std::optional<run::Pixels> runFilter(const FilterRun& filter, const run::Pixels& source,
                                     const std::function<void(double fraction)>& progress = {},
                                     const std::function<bool()>& cancelled = {});

// "'NAME': what": the message of a run's failure, or of anything else thrown.
std::string failureMessage(std::exception_ptr failure);

}  // namespace fx::gimp
