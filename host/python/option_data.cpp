/*
 * Presents the effects' option table to Python in two forms: rows of dicts for one effect, and one
 * text covering all of them. Both read the rows gathered by host/run/effect_options and spell the
 * names through keywordOf, so the data and the docstrings agree on names and defaults.
 */
#include "host/python/option_data.h"

#include <algorithm>

#include <fmt/format.h>

#include "host/python/module_paths.h"
#include "host/run/effect_lookup.h"
#include "host/run/effect_options.h"
#include "host/run/text_case.h"

namespace py = pybind11;

namespace fx::python {

std::string keywordOf(std::string_view option)
{
    std::string keyword(option);
    std::replace(keyword.begin(), keyword.end(), '-', '_');
    return keyword;
}

// Undoes keywordOf only while no option name holds an underscore itself: "a_b" would come back as
// "a-b".
std::string optionOf(std::string_view keyword)
{
    std::string option(keyword);
    std::replace(option.begin(), option.end(), '_', '-');
    return option;
}

py::list optionRows(const std::string& effect)
{
    const std::string name = lowerCase(effect);
    const auto known = run::knownEffectNames();
    // A plug-in fx was not built with has no named options.
    if (std::find(known.begin(), known.end(), name) == known.end()) {
        // Called only for its exception; the path is dropped. When a plug-in file is found, the
        // code goes on, optionsOf matches nothing and the caller gets an empty list.
        try {
            run::locateEffect(effect, ownPluginFolder());
        } catch (const run::EffectNotFound& e) {
            throw py::value_error(e.what());
        }
    }
    py::list rows;
    for (const auto* row : run::optionsOf(name)) {
        py::dict entry;
        entry["name"] = keywordOf(row->name);
        entry["option"] = fmt::format("--{}", row->name);
        // A slider's default is a number with a range and a unit; a choice's default is a word,
        // and its dict has no range or unit.
        if (row->isSlider()) {
            entry["kind"] = "slider";
            entry["range"] = py::make_tuple(row->helpMin, row->helpMax);
            entry["unit"] = std::string(row->unit);
            entry["default"] = row->helpDefault;
        } else {
            entry["kind"] = "choice";
            py::list choices;
            for (const auto& choice : row->choices) choices.append(std::string(choice.value));
            entry["choices"] = choices;
            // An empty text means that no choice is the default, which Python sees as None.
            const auto byDefault = run::defaultText(*row);
            entry["default"] = byDefault.empty() ? py::object(py::none()) : py::str(byDefault);
        }
        entry["help"] = std::string(row->help);
        rows.append(entry);
    }
    return rows;
}

std::string effectOptionsText()
{
    std::string text;
    std::string_view effect;
    for (const auto& row : run::effectOptions()) {
        // A heading is written whenever the effect changes, so the rows of one effect must lie
        // together, as effectOptions gives them.
        if (row.effect != effect) {
            effect = row.effect;
            text += fmt::format("{}:\n", effect);
        }
        std::string values;
        if (row.isSlider()) {
            values = fmt::format("{}..{}{}", row.helpMin, row.helpMax,
                                 row.unit.empty() ? "" : fmt::format(" [{}]", row.unit));
        } else {
            // The values come out quoted, as "a" | "b"; the quotes keep the text non-empty after
            // the first, so the separator test holds.
            for (const auto& choice : row.choices)
                values += fmt::format("{}\"{}\"", values.empty() ? "" : " | ", choice.value);
        }
        const auto byDefault = run::defaultText(row);
        text += fmt::format("    {}={}\n        {}{}\n", keywordOf(row.name), values, row.help,
                            byDefault.empty() ? "" : fmt::format(" (default {})", byDefault));
    }
    return text;
}

}  // namespace fx::python
