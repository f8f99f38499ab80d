/*
 * Works a freshly opened panel into the state the settings ask for, by operating its controls as a
 * user would. Named options come first, each turned into a slider drag or a button click after the
 * mode button it needs; raw actions follow in their given order. The first setting the panel does
 * not take throws SettingRefused and ends the work, leaving the controls already worked as they
 * are.
 */
#include "host/run/panel_settings.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "host/run/text_case.h"
#include "host/run/whole_number.h"
#include "host/tslrun/panel_api.h"

namespace fx::run {
namespace {

// Finds, checks and works the controls of one panel, turning each failure into a SettingRefused
// whose message opens with `what`, the option or action concerned. The image kind serves only the
// messages; it is held as a view, so the caller's string must outlive this object.
class PanelHand {
public:
    PanelHand(HWND panel, std::string_view imageKind) : panel_(panel), imageKind_(imageKind) {}

    HWND control(std::uint16_t id, std::string_view what) const
    {
        HWND hwnd = GetDlgItem(panel_, static_cast<INT>(id));
        if (hwnd == 0) throw SettingRefused(fmt::format("{}: the panel has no control {}", what, id));
        return hwnd;
    }

    HWND button(std::uint16_t id, std::string_view what) const
    {
        HWND hwnd = control(id, what);
        const auto code = tsl::controlClass(hwnd);
        if (!code || !tsl::isButtonClass(*code))
            throw SettingRefused(fmt::format("{}: control {} is not a button", what, id));
        return hwnd;
    }

    void click(std::uint16_t id, std::string_view what) const
    {
        HWND hwnd = button(id, what);
        if (!IsWindowEnabled(hwnd))
            throw SettingRefused(fmt::format("{}: the panel disables control {} for a {} image", what, id, imageKind_));
        if (!tsl::clickButton(hwnd)) throw SettingRefused(fmt::format("{}: control {} cannot be clicked", what, id));
    }

    // A mode button: a disabled one that is already checked leaves the panel
    // in the wanted mode (Threshold's Lock on a grey image).
    void selectMode(std::uint16_t id, std::string_view buttonName, std::string_view what) const
    {
        HWND hwnd = button(id, what);
        if (!IsWindowEnabled(hwnd)) {
            // A control that reports no checked state counts as unchecked, and is refused.
            if (tsl::buttonChecked(hwnd).value_or(false)) return;
            throw SettingRefused(
                fmt::format("{} needs the {} button (control {}), which the panel disables for a {} image", what,
                            buttonName, id, imageKind_));
        }
        if (!tsl::clickButton(hwnd)) throw SettingRefused(fmt::format("{}: control {} cannot be clicked", what, id));
    }

    // `valueText` is the value as given, which may lie beyond int.
    void drag(std::uint16_t id, int value, std::string_view valueText, std::string_view what) const
    {
        HWND hwnd = control(id, what);
        const auto state = tsl::sliderState(hwnd);
        if (!state) throw SettingRefused(fmt::format("{}: control {} is not a slider", what, id));
        // The check comes before the narrowing cast below. The message quotes the text as given,
        // because the number may have been clamped and would then differ from what the user typed.
        if (value < state->low || value > state->high)
            throw SettingRefused(fmt::format("{}: '{}' is outside {}..{}", what, valueText, state->low, state->high));
        if (!IsWindowEnabled(hwnd))
            throw SettingRefused(fmt::format("{}: the panel disables slider {} for a {} image", what, id, imageKind_));
        if (!tsl::dragSlider(hwnd, static_cast<int16_t>(value)))
            throw SettingRefused(fmt::format("{}: slider {} cannot be moved", what, id));
    }

private:
    HWND panel_;
    std::string_view imageKind_;
};

// The value without the unit its read-out shows after it ("50%" -> "50").
std::string_view withoutUnit(std::string_view value, std::string_view unit)
{
    // At most one unit is removed: with "%", "50" stays as it is and "50%%" becomes "50%".
    if (!unit.empty() && value.ends_with(unit)) value.remove_suffix(unit.size());
    return value;
}

}  // namespace

void applyPanelSettings(HWND panel, const EffectSettings& settings, std::string_view imageKind)
{
    const PanelHand hand(panel, imageKind);

    // The mode buttons already worked, so that options sharing one select it a single time, even
    // when other options stand between them.
    std::vector<std::uint16_t> modesSelected;
    for (const auto& named : settings.named) {
        const EffectOption& option = *named.option;
        const auto what = fmt::format("--{}", option.name);
        // The mode is selected before the option's own control is worked, because drag and click
        // refuse a control that is disabled at that moment. An id of 0 means that the option needs
        // no mode.
        if (option.modeButtonId != 0 &&
            std::find(modesSelected.begin(), modesSelected.end(), option.modeButtonId) == modesSelected.end()) {
            hand.selectMode(option.modeButtonId, option.modeButtonName, what);
            modesSelected.push_back(option.modeButtonId);
        }
        if (option.isSlider()) {
            // A number too large for int still yields a value here, so drag refuses it as out of
            // range rather than as no number.
            const auto value = parseWholeClamped(withoutUnit(named.value, option.unit));
            if (!value) throw SettingRefused(fmt::format("{}: '{}' is not a whole number", what, named.value));
            hand.drag(option.sliderId, *value, named.value, what);
        } else {
            // Choices match whatever the case of their letters, and the first match wins.
            const auto choice = std::find_if(option.choices.begin(), option.choices.end(), [&](const OptionChoice& c) {
                return sameIgnoringCase(c.value, named.value);
            });
            if (choice == option.choices.end())
                throw SettingRefused(fmt::format("{}: '{}' is not one of {}", what, named.value, valueSyntax(option)));
            hand.click(choice->buttonId, fmt::format("{} {}", what, named.value));
        }
    }

    // Raw actions act on the panel as the named options left it, so a later drag of the same
    // slider overrides the option's value.
    for (const auto& action : settings.actions) {
        if (action.kind == PanelAction::Kind::Click)
            hand.click(action.id, action.text);
        else
            hand.drag(action.id, action.value, action.valueText, action.text);
    }
}

}  // namespace fx::run
