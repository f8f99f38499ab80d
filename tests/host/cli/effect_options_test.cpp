// Every effect's option rows against its plug-in's own panel: every control a
// row names exists with the right class, and each slider's range and each
// default are the ones the help text gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/core/effect_session.h"
#include "host/run/effect_list.h"
#include "host/run/effect_options.h"
#include "host/run/run_stages.h"
#include "host/tslrun/panel_api.h"

namespace fx::cli {
namespace {

TEST(EffectOptionsTest, EveryRowMatchesItsPluginsPanel)
{
    ASSERT_FALSE(run::knownEffects().empty());
    for (const run::KnownEffect& known : run::knownEffects()) {
        const std::string_view effect = known.name;
        SCOPED_TRACE(std::string(effect));
        const EffectSession session(std::string(FX_PLUGIN_DIR) + "/" + std::string(effect) + ".so",
                                    Image(2, 2, PixelFormat::Rgb));
        const auto tree = tsl::panelTree(session.panel());
        ASSERT_FALSE(tree.empty());
        auto node = [&](std::uint16_t id) -> const tsl::PanelNode* {
            auto it = std::find_if(tree.begin(), tree.end(), [&](const tsl::PanelNode& n) { return n.id == id; });
            return it == tree.end() ? nullptr : &*it;
        };

        std::set<std::uint16_t> slidersCovered;
        for (const auto* row : run::optionsOf(effect)) {
            SCOPED_TRACE(std::string(row->name));
            if (row->modeButtonId != 0) {
                const auto* mode = node(row->modeButtonId);
                ASSERT_NE(mode, nullptr);
                EXPECT_TRUE(tsl::isButtonClass(mode->classCode));
            }
            if (row->isSlider()) {
                const auto* slider = node(row->sliderId);
                ASSERT_NE(slider, nullptr);
                ASSERT_EQ(slider->classCode, tsl::ClassCode::Slider);
                const auto state = tsl::sliderState(slider->hwnd);
                ASSERT_TRUE(state.has_value());
                EXPECT_EQ(state->low, row->helpMin);
                EXPECT_EQ(state->high, row->helpMax);
                EXPECT_EQ(state->position, row->helpDefault);
                slidersCovered.insert(row->sliderId);
                // The read-out beside the slider (the next text in the tree)
                // shows the row's unit after the value, and only then may
                // the value end with it.
                const auto after = std::find_if(tree.begin(), tree.end(), [&](const tsl::PanelNode& n) {
                    return &n > slider && n.classCode == tsl::ClassCode::Text;
                });
                ASSERT_NE(after, tree.end());
                char readout[64] = {};
                GetWindowText(after->hwnd, readout, sizeof readout);
                const std::string shown = readout;
                EXPECT_EQ(shown, std::to_string(row->helpDefault) + std::string(row->unit))
                    << "the read-out shows '" << shown << "'";
            } else {
                ASSERT_FALSE(row->choices.empty());
                EXPECT_FALSE(run::defaultText(*row).empty()) << "the default is none of the choices";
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

// One run of `effect` over a region after clicking `click` (0: none), with
// the hand-off `handOff` makes; whether the run ended it.
bool handOffBrokenByRun(std::string_view effect, std::uint16_t click, const std::function<void(ImageHost&)>& handOff)
{
    Image source(40, 30, PixelFormat::Rgb);
    auto bytes = source.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    EffectSession session(std::string(FX_PLUGIN_DIR) + "/" + std::string(effect) + ".so", std::move(source),
                          Region{3, 4, 35, 25});
    if (click != 0) {
        const auto tree = tsl::panelTree(session.panel());
        const auto button =
            std::find_if(tree.begin(), tree.end(), [&](const tsl::PanelNode& n) { return n.id == click; });
        if (button == tree.end() || !tsl::clickButton(button->hwnd)) ADD_FAILURE() << "no button " << click;
    }
    handOff(session.images());
    EXPECT_EQ(session.process(), 1);
    return session.images().handOffBroken();
}

// Every effect stores its rows as it says at each of its choices: the
// host's hand-off for its claim, which ends at the first store or read that
// goes back on it, holds through the whole run over a region; a claim less
// than in order is needed (Stucco reads its work back from the result before
// its last pass), as the hand-off for rows in order ends in its run.
TEST(EffectOptionsTest, RowsAreStoredAsEachEffectSays)
{
    for (const run::KnownEffect& known : run::knownEffects()) {
        const std::string_view effect = known.name;
        // Each choice clicked in turn, the panel's defaults first.
        std::vector<std::uint16_t> clicks{0};
        for (const auto* row : run::optionsOf(effect))
            for (const auto& choice : row->choices) clicks.push_back(choice.buttonId);
        const RowStores claim = known.options.rowStores;
        for (const std::uint16_t click : clicks) {
            SCOPED_TRACE(std::string(effect) + " after clicking " + std::to_string(click));
            if (claim != RowStores::Any) {
                EXPECT_FALSE(handOffBrokenByRun(effect, click, [&](ImageHost& h) { run::handOffAsStored(h, claim); }));
            }
            if (claim != RowStores::InOrder) {
                EXPECT_TRUE(handOffBrokenByRun(effect, click, [](ImageHost& h) { h.handOffRowsInOrder(); }))
                    << "the claim could be in order";
            }
        }
    }
}

// An effect says its panel's defaults change no image only when a run at
// them leaves a noisy picture, of every format, as it was; fx then tells
// why such a run changed nothing.
TEST(EffectOptionsTest, DefaultsChangeNothingOnlyWhereSo)
{
    for (const run::KnownEffect& known : run::knownEffects()) {
        for (const PixelFormat format : {PixelFormat::Rgb, PixelFormat::Rgb555, PixelFormat::Grey}) {
            SCOPED_TRACE(std::string(known.name) + " " + std::to_string(static_cast<int>(format)));
            Image source(37, 23, format);
            auto bytes = source.bytes();
            for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 7919 + 13) >> 3);
            // A 15-bit pixel's top bit is no colour: clear, as every image read has it.
            if (format == PixelFormat::Rgb555)
                for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0x7F;
            EffectSession session(std::string(FX_PLUGIN_DIR) + "/" + std::string(known.name) + ".so",
                                  std::move(source));
            ASSERT_EQ(session.process(), 1);
            EXPECT_EQ(session.images().resultEqualsSource(), known.options.defaultsChangeNothing);
        }
    }
}

TEST(EffectOptionsTest, NamesAreUniqueWithinAnEffect)
{
    for (const auto& row : run::effectOptions()) {
        const auto rows = run::optionsOf(row.effect);
        EXPECT_EQ(
            std::count_if(rows.begin(), rows.end(), [&](const run::EffectOption* r) { return r->name == row.name; }), 1)
            << row.effect << " --" << row.name;
    }
}

}  // namespace
}  // namespace fx::cli
