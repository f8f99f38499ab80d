// Every effect's option rows against its plug-in's own panel: every control a
// row names exists with the right class, and each slider's range and each
// default are the ones the help text gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/cli/effect_list.h"
#include "host/cli/effect_options.h"
#include "host/core/effect_session.h"
#include "host/tslrun/panel_api.h"

namespace fx::cli {
namespace {

// Loads each known effect's plug-in, opens its panel and compares in both directions: every option
// row must find its controls in the panel, and every slider in the panel must be named by some
// row. The traces add the effect and the row to a failure, since the same checks run for all of
// them.
TEST(EffectOptionsTest, EveryRowMatchesItsPluginsPanel)
{
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(knownEffects().empty());
    for (const KnownEffect& known : knownEffects()) {
        const std::string_view effect = known.name;
        SCOPED_TRACE(std::string(effect));
        // The session stays in scope for the whole round, as the panel's window handles are
        // queried through to the last row.
        const EffectSession session(std::string(FX_PLUGIN_DIR) + "/" + std::string(effect) + ".so",
                                    Image(2, 2, PixelFormat::Rgb));
        const auto tree = tsl::panelTree(session.panel());
        ASSERT_FALSE(tree.empty());
        // Gives a pointer into tree, which stays valid because tree is not changed afterwards, or
        // null when the panel has no control with that id.
        auto node = [&](std::uint16_t id) -> const tsl::PanelNode* {
            auto it = std::find_if(tree.begin(), tree.end(), [&](const tsl::PanelNode& n) { return n.id == id; });
            return it == tree.end() ? nullptr : &*it;
        };

        std::set<std::uint16_t> slidersCovered;
        for (const auto* row : optionsOf(effect)) {
            SCOPED_TRACE(std::string(row->name));
            // An id of 0 stands for a row without a mode button.
            if (row->modeButtonId != 0) {
                const auto* mode = node(row->modeButtonId);
                ASSERT_NE(mode, nullptr);
                EXPECT_TRUE(tsl::isButtonClass(mode->classCode));
            }
            if (row->isSlider()) {
                const auto* slider = node(row->sliderId);
                // An ASSERT leaves the whole test, so the effects after this one go unchecked; it
                // is used where the next line would dereference a null pointer.
                ASSERT_NE(slider, nullptr);
                ASSERT_EQ(slider->classCode, tsl::ClassCode::Slider);
                const auto state = tsl::sliderState(slider->hwnd);
                ASSERT_TRUE(state.has_value());
                EXPECT_EQ(state->low, row->helpMin);
                EXPECT_EQ(state->high, row->helpMax);
                // Nothing has moved the slider since the panel opened, so its position is the
                // plug-in's own default.
                EXPECT_EQ(state->position, row->helpDefault);
                // Remembered for the reverse check after the rows.
                slidersCovered.insert(row->sliderId);
            } else {
                ASSERT_FALSE(row->choices.empty());
                EXPECT_FALSE(defaultText(*row).empty()) << "the default is none of the choices";
                for (const auto& choice : row->choices) {
                    const auto* button = node(choice.buttonId);
                    ASSERT_NE(button, nullptr) << choice.value;
                    EXPECT_TRUE(tsl::isButtonClass(button->classCode)) << choice.value;
                    // The default is the one choice checked when the panel opens.
                    EXPECT_EQ(tsl::buttonChecked(button->hwnd), choice.buttonId == row->helpDefaultButton)
                        << choice.value;
                }
            }
        }
        // Every slider of the panel can be set by name.
        for (const auto& n : tree)
            if (n.classCode == tsl::ClassCode::Slider) {
                EXPECT_TRUE(slidersCovered.contains(n.id)) << n.id;
            }
    }
}

// The count includes the row itself, so 1 means no other row of that effect has the name. Two
// effects may use the same name, since only the rows of one effect are compared.
TEST(EffectOptionsTest, NamesAreUniqueWithinAnEffect)
{
    for (const auto& row : effectOptions()) {
        const auto rows = optionsOf(row.effect);
        EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const EffectOption* r) { return r->name == row.name; }),
                  1)
            << row.effect << " --" << row.name;
    }
}

}  // namespace
}  // namespace fx::cli
