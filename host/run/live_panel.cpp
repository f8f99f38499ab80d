/*
 * Keeps one plug-in session open together with the list of actions it has accepted, so that the
 * panel can be rebuilt by replaying them. A new click or drag is checked against the live panel,
 * worked, and then recorded. A new seed or image is stored first and the panel reopened: the old
 * session ends, the clock is fixed, a new session starts, and the start settings are applied
 * before the recorded actions.
 */
#include "host/run/live_panel.h"

#include <fmt/format.h>

#include "host/io/requested_format.h"
#include "host/run/panel_settings.h"
#include "host/tslrun/panel_api.h"

namespace fx::run {
namespace {

// The control `action` works; throws ActionRefused when the panel does not
// take it.
HWND controlFor(HWND panel, const LiveAction& action)
{
    const HWND hwnd = GetDlgItem(panel, action.id);
    if (hwnd == 0) throw ActionRefused(fmt::format("the panel has no control {}", action.id));
    if (action.isDrag) {
        const auto state = tsl::sliderState(hwnd);
        if (!state) throw ActionRefused(fmt::format("control {} is not a slider", action.id));
        if (action.position < state->low || action.position > state->high)
            throw ActionRefused(fmt::format("{} is outside slider {}'s range {}..{}", action.position, action.id,
                                            state->low, state->high));
    } else if (const auto code = tsl::controlClass(hwnd); !code || !tsl::isButtonClass(*code)) {
        throw ActionRefused(fmt::format("control {} is not a button", action.id));
    }
    if (!IsWindowEnabled(hwnd)) throw ActionRefused(fmt::format("the panel disables control {}", action.id));
    return hwnd;
}

void work(HWND hwnd, const LiveAction& action)
{
    if (action.isDrag)
        tsl::dragSlider(hwnd, action.position);
    else
        tsl::clickButton(hwnd);
}

}  // namespace

LivePanel::LivePanel(std::filesystem::path plugin, Image image, std::int32_t seed, Untaken untaken,
                     EffectSettings start, ShowBox showBox)
    : pluginFile_(std::move(plugin)), image_(std::move(image)), seed_(seed), untaken_(untaken),
      start_(std::move(start)), showBox_(std::move(showBox)),
      boxHandler_([this](HWND, std::string_view text, std::string_view caption, UINT style) -> INT {
          // The flag is up only while take() works an action, so boxes raised during opening or
          // replay are answered OK unseen.
          if (showBoxes_ && showBox_) showBox_(caption, text, style);
          return IDOK;
      })
{
    reopen();
}

LivePanel::~LivePanel()
{
    close();
}

void LivePanel::close()
{
    session_.reset();
}

void LivePanel::reopen()
{
    // Without this, the assignment below would build the new session while the old one still
    // lives.
    close();
    win16::fixClock(seed_);
    session_ = std::make_unique<EffectSession>(std::make_unique<Plugin>(pluginFile_), image_);
    applyPanelSettings(session_->panel(), start_, io::kindOf(image_.format()));
    // The predicate does the replay as a side effect: each action is checked against the panel as
    // it now stands and worked if accepted. It is erased only when refused under Drop.
    std::erase_if(actions_, [&](const LiveAction& action) {
        HWND hwnd = 0;
        try {
            hwnd = controlFor(session_->panel(), action);
        } catch (const ActionRefused&) {
            return untaken_ == Untaken::Drop;
        }
        work(hwnd, action);
        return false;
    });
}

void LivePanel::setSeed(std::int32_t seed)
{
    seed_ = seed;
    reopen();
}

void LivePanel::setImage(Image image)
{
    image_ = std::move(image);
    reopen();
}

void LivePanel::take(const LiveAction& action)
{
    const HWND hwnd = controlFor(panel(), action);
    showBoxes_ = true;
    work(hwnd, action);
    showBoxes_ = false;
    actions_.push_back(action);
}

void LivePanel::click(WORD id)
{
    take({false, id, 0});
}

void LivePanel::drag(WORD id, int position)
{
    // Checked before the cast, which would otherwise wrap: 40000 would become -25536.
    if (position < INT16_MIN || position > INT16_MAX)
        throw ActionRefused(fmt::format("{} is no slider position", position));
    take({true, id, static_cast<std::int16_t>(position)});
}

}  // namespace fx::run
