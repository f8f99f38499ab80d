/*
 * Wraps the run component's live panel for the dialog: it opens with the filter's starting values,
 * passes clicks and drags on, and reads the controls back into filter values. The panel's controls
 * hold the state, so values() asks them afresh at each call.
 */
#include "host/gimp/live_panel.h"

#include <algorithm>

#include "host/gimp/plugin_folder.h"
#include "host/run/effect_options.h"
#include "host/tslrun/panel_api.h"

namespace fx::gimp {
namespace {

run::LivePanel::ShowBox boxShower(LivePanel::ShowBox showBox)
{
    // An empty callback stays empty; wrapped in the lambda it would look set and throw when
    // called.
    if (!showBox) return {};
    return [showBox = std::move(showBox)](std::string_view caption, std::string_view text, UINT) {
        showBox(std::string(caption), std::string(text));
    };
}

}  // namespace

LivePanel::LivePanel(std::string_view effect, PixelFormat format, const FilterValues& start, ShowBox showBox)
    : effect_(effect), live_(effectPlugin(effect), Image(1, 1, format), start.seed, run::LivePanel::Untaken::Skip,
                             settingsOf(effect, start), boxShower(std::move(showBox)))
{
    // Read in the body, since the resources come from the plug-in live_ has opened.
    files_ = fxrc::resourceFiles(live_.plugin().info().resources);
}

bool LivePanel::click(WORD id)
{
    try {
        live_.click(id);
    } catch (const run::ActionRefused&) {
        // Only a refused action becomes false; other exceptions pass to the caller.
        return false;
    }
    return true;
}

bool LivePanel::drag(WORD id, int position)
{
    try {
        live_.drag(id, position);
    } catch (const run::ActionRefused&) {
        return false;
    }
    return true;
}

FilterValues LivePanel::values() const
{
    const HWND hwnd = panel();
    const auto checked = [&](WORD id) { return tsl::buttonChecked(GetDlgItem(hwnd, id)).value_or(false); };
    FilterValues values;
    values.seed = live_.seed();
    for (const auto* row : run::optionsOf(effect_)) {
        std::string value = run::defaultText(*row);
        if (row->isSlider()) {
            const auto state = tsl::sliderState(GetDlgItem(hwnd, row->sliderId));
            // A modeButtonId of 0 means the slider depends on no button. A slider at 40 whose mode
            // button is unchecked gives its default, not 40, so settingsOf leaves the row out.
            if (state && (row->modeButtonId == 0 || checked(row->modeButtonId)))
                value = std::to_string(state->position);
        } else {
            const auto choice =
                std::ranges::find_if(row->choices, [&](const OptionChoice& c) { return checked(c.buttonId); });
            if (choice != row->choices.end()) value = std::string(choice->value);
        }
        values.rows.push_back(std::move(value));
    }
    return values;
}

}  // namespace fx::gimp
