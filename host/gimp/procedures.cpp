/*
 * Registers a GIMP procedure for each known effect and turns the arguments of a call back into
 * filter values. Installing, counting and reading share one layout: three leading arguments, the
 * rows of run::optionsOf() in order, then the seed if the effect uses one. A change to that layout
 * must be made in all three.
 */
#include "host/gimp/procedures.h"

#include <deque>
#include <vector>

#include <fmt/format.h>

#include "host/run/effect_list.h"
#include "host/run/effect_options.h"
#include "host/run/seed_range.h"

namespace fx::gimp {
namespace {

constexpr std::string_view kPrefix = "plug-in-fx-";
constexpr int kLeadingArguments = 3;  // run mode, image, drawable

// The argument a row gives: its help, range or words and its default.
std::string describe(const run::EffectOption& row)
{
    if (row.isSlider())
        return fmt::format("{} ({}..{}, default {})", row.help, row.helpMin, row.helpMax, row.helpDefault);
    return fmt::format("{} ({}, default {})", row.help, run::valueSyntax(row), run::defaultText(row));
}

void installProcedure(const run::KnownEffect& effect)
{
    // The texts outlive the definitions that point at them.
    std::deque<std::string> texts;
    // A deque does not move its elements as it grows at the end, so pointers already handed out
    // stay valid; a vector would move short strings along with their characters.
    const auto kept = [&](std::string text) -> gchar* { return texts.emplace_back(std::move(text)).data(); };
    std::vector<GimpParamDef> params{
        {GIMP_PDB_INT32, kept("run-mode"), kept("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1) }")},
        {GIMP_PDB_IMAGE, kept("image"), kept("Input image (unused)")},
        {GIMP_PDB_DRAWABLE, kept("drawable"), kept("Input drawable")},
    };
    for (const auto* row : run::optionsOf(effect.name))
        params.push_back(
            {row->isSlider() ? GIMP_PDB_INT32 : GIMP_PDB_STRING, kept(std::string(row->name)), kept(describe(*row))});
    if (effect.options.usesSeed)
        params.push_back({GIMP_PDB_INT32, kept("seed"),
                          kept(fmt::format("the seed of its random numbers (0..{})", run::kMostSeed))});

    const std::string name = procedureName(effect.name);
    const std::string title = run::effectTitle(effect.name);
    const std::string blurb = fmt::format("Apply the {} effect", title);
    // The image types admit RGB and grey drawables with or without alpha, but not indexed ones.
    // The two counts are the parameters and the return values, of which there are none.
    gimp_install_procedure(name.c_str(), blurb.c_str(),
                           "Runs the effect's own plug-in over the selection, as fx apply runs it over a file.", "fx",
                           "fx", "2027", fmt::format("{}...", title).c_str(), "RGB*, GRAY*", GIMP_PLUGIN,
                           static_cast<gint>(params.size()), 0, params.data(), nullptr);
    gimp_plugin_menu_register(name.c_str(), "<Image>/Filters/fx");
}

}  // namespace

std::string procedureName(std::string_view effect)
{
    return fmt::format("{}{}", kPrefix, effect);
}

std::optional<std::string_view> effectOfProcedure(std::string_view procedure)
{
    // The whole built name is compared, so a bare effect name or another prefix matches nothing.
    for (const auto& known : run::knownEffects())
        if (procedure == procedureName(known.name)) return known.name;
    return std::nullopt;
}

void installProcedures()
{
    for (const auto& effect : run::knownEffects()) installProcedure(effect);
}

int argumentCount(std::string_view effect)
{
    // An effect with four option rows and a seed takes 3 + 4 + 1 = 8 arguments.
    return kLeadingArguments + static_cast<int>(run::optionsOf(effect).size()) + (run::usesSeed(effect) ? 1 : 0);
}

FilterValues valuesOfArguments(std::string_view effect, std::span<const GimpParam> params)
{
    // The exact count is what keeps the unchecked params[at] reads below in range.
    if (static_cast<int>(params.size()) != argumentCount(effect))
        throw run::SettingRefused(
            fmt::format("{} takes {} arguments, not {}", procedureName(effect), argumentCount(effect), params.size()));
    FilterValues values;
    // With four rows, the loop reads params[3] to params[6] and leaves `at` at 7, the seed's
    // place.
    std::size_t at = kLeadingArguments;
    for (const auto* row : run::optionsOf(effect)) {
        const GimpParam& param = params[at++];
        // A slider's number becomes text, 25 giving "25", so that `rows` holds one string per
        // option in row order. A null string is refused like a wrong type.
        if (row->isSlider() && param.type == GIMP_PDB_INT32)
            values.rows.push_back(std::to_string(param.data.d_int32));
        else if (!row->isSlider() && param.type == GIMP_PDB_STRING && param.data.d_string != nullptr)
            values.rows.emplace_back(param.data.d_string);
        else
            throw run::SettingRefused(
                fmt::format("--{}: expects {}", row->name, row->isSlider() ? "a whole number" : "a word"));
    }
    if (run::usesSeed(effect)) {
        const GimpParam& param = params[at];
        if (param.type != GIMP_PDB_INT32) throw run::SettingRefused("--seed: expects a whole number");
        values.seed = param.data.d_int32;
    }
    return values;
}

}  // namespace fx::gimp
