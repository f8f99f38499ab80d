#include "host/gimp/live_panel.h"

#include <algorithm>

#include "host/gimp/plugin_folder.h"
#include "host/io/requested_format.h"
#include "host/run/effect_options.h"
#include "host/run/panel_settings.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"

namespace fx::gimp {
namespace {

bool works(HWND hwnd, bool isDrag)
{
    if (hwnd == 0 || !IsWindowEnabled(hwnd)) return false;
    const auto code = tsl::controlClass(hwnd);
    return isDrag ? tsl::sliderState(hwnd).has_value() : code && tsl::isButtonClass(*code);
}

}  // namespace

LivePanel::LivePanel(std::string_view effect, PixelFormat format, const FilterValues& start, ShowBox showBox)
    : effect_(effect), plugin_(effectPlugin(effect)), format_(format), start_(settingsOf(effect, start)),
      seed_(start.seed), showBox_(std::move(showBox)),
      boxHandler_([this](HWND, std::string_view text, std::string_view caption, UINT) -> INT {
          if (showBoxes_ && showBox_) showBox_(std::string(caption), std::string(text));
          return IDOK;
      })
{
    open();
    files_ = fxrc::resourceFiles(session_->plugin().info().resources);
}

LivePanel::~LivePanel()
{
    session_.reset();
}

HWND LivePanel::panel() const
{
    return session_ ? session_->panel() : 0;
}

void LivePanel::open()
{
    session_.reset();
    win16::fixClock(seed_);
    session_ = std::make_unique<EffectSession>(std::make_unique<Plugin>(plugin_), Image(1, 1, format_));
    run::applyPanelSettings(session_->panel(), start_, io::kindOf(format_));
    for (const Action& action : actions_) {
        const HWND hwnd = GetDlgItem(session_->panel(), action.id);
        if (!works(hwnd, action.isDrag)) continue;
        if (action.isDrag)
            tsl::dragSlider(hwnd, static_cast<int16_t>(action.position));
        else
            tsl::clickButton(hwnd);
    }
}

bool LivePanel::click(WORD id)
{
    const HWND hwnd = GetDlgItem(panel(), id);
    if (!works(hwnd, false)) return false;
    showBoxes_ = true;
    tsl::clickButton(hwnd);
    showBoxes_ = false;
    actions_.push_back({false, id, 0});
    return true;
}

bool LivePanel::drag(WORD id, int position)
{
    const HWND hwnd = GetDlgItem(panel(), id);
    if (!works(hwnd, true) || position < INT16_MIN || position > INT16_MAX) return false;
    showBoxes_ = true;
    tsl::dragSlider(hwnd, static_cast<int16_t>(position));
    showBoxes_ = false;
    actions_.push_back({true, id, position});
    return true;
}

void LivePanel::setSeed(std::int32_t seed)
{
    seed_ = seed;
    open();
}

FilterValues LivePanel::values() const
{
    const HWND hwnd = panel();
    const auto checked = [&](WORD id) { return tsl::buttonChecked(GetDlgItem(hwnd, id)).value_or(false); };
    FilterValues values;
    values.seed = seed_;
    for (const auto* row : run::optionsOf(effect_)) {
        std::string value = run::defaultText(*row);
        if (row->isSlider()) {
            const auto state = tsl::sliderState(GetDlgItem(hwnd, row->sliderId));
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
