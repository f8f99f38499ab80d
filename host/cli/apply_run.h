// One image through one effect, in this process: fx apply's options and
// messages around the run component.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "host/cli/apply_options.h"
#include "host/run/effect_run.h"

namespace fx::cli {

// A run whose result is kept rather than written (one frame of several).
struct KeptResult {
    // Called on the encoder's thread with the rows as a writer takes them
    // (each band acquired, finished() once all are read), what was read
    // beside them and how the output would be written; it may be called
    // again after a first call was abandoned. Throws io::Cancelled when a
    // row never becomes final or `cancelled` answers true.
    run::RowWriter keep;
    bool unchanged = false;  // set by the run, which then gives no warning: the effect changed no pixel
    bool sayLosses = true;   // the run warns of what the output loses (alpha, depth)
};

// Returns kExitOk, or 128 + the signal that cancelled it (130 after Ctrl-C,
// 143 after SIGTERM; nothing written).
// Throws CommandError (input, output, processing) or UsageError (a setting
// the panel refuses). An input of "-" is standard input, an output of "-"
// standard output. The output is written in the format `outputExtension`
// names (".png"), else in the one its extension names (standard output: the
// input's). With `kept` the result goes to it, not to `output`.
int runApply(const ApplySettings& settings, const std::filesystem::path& input, const std::filesystem::path& output,
             const std::string& outputExtension = {}, KeptResult* kept = nullptr);

// Opens the effect's panel over a one-pixel image and applies the settings
// to it, so that bad settings are refused before an image is read: with
// --format auto a setting is refused when both formats auto may choose
// (grey, colour) refuse it, as the colour one says. A batch checks so once, before any worker starts.
// Returns the formats found to accept the settings.
std::vector<PixelFormat> checkSettingsAhead(const ApplySettings& settings);

}  // namespace fx::cli
