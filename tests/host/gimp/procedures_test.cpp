/*
 * Checks how effects appear as GIMP procedures: the names in both directions, the number of
 * arguments, and the way a call's arguments become FilterValues. Argument lists are put together
 * from number and word, with arguments adding the three leading ones, because the count and the
 * messages cover the whole list. A wrong number or type must throw SettingRefused with the exact
 * text.
 */
#include "host/gimp/procedures.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/run/effect_options.h"

namespace fx::gimp {
namespace {

GimpParam number(gint32 value)
{
    GimpParam param{};
    param.type = GIMP_PDB_INT32;
    param.data.d_int32 = value;
    return param;
}

// The parameter only borrows the text, and GIMP's field is not const, hence the cast. Null is
// allowed, and one refusal case depends on it.
GimpParam word(const char* value)
{
    GimpParam param{};
    param.type = GIMP_PDB_STRING;
    param.data.d_string = const_cast<gchar*>(value);
    return param;
}

// Run mode, image and drawable, then `rest`.
std::vector<GimpParam> arguments(std::vector<GimpParam> rest)
{
    std::vector<GimpParam> all{number(GIMP_RUN_NONINTERACTIVE), number(1), number(2)};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

TEST(Procedures, NamesRunTheirEffects)
{
    for (const auto& effect : run::knownEffectNames()) {
        EXPECT_EQ(procedureName(effect), "plug-in-fx-" + effect);
        EXPECT_EQ(effectOfProcedure(procedureName(effect)), effect);
    }
    // The prefix without an effect and a name without the prefix both give nothing.
    EXPECT_EQ(effectOfProcedure("plug-in-fx-"), std::nullopt);
    EXPECT_EQ(effectOfProcedure("plug-in-wave"), std::nullopt);
}

TEST(Procedures, EveryRowAndTheSeedOfEffectsThatDrawOne)
{
    // Three leading arguments, one for each row, and one more for a seed where the effect draws
    // one: stucco has 3 + 4 + 1 = 8, wave only 3 + 3 = 6.
    EXPECT_EQ(argumentCount("wave"), 3 + 3);
    EXPECT_EQ(argumentCount("stucco"), 3 + 4 + 1);
    EXPECT_EQ(argumentCount("threshold"), 3 + 4);
    EXPECT_EQ(argumentCount("wind"), 3 + 2 + 1);
}

TEST(Procedures, ArgumentsGiveTheValues)
{
    // Whole numbers become the text of their row, so -7 is kept as "-7". A seed comes last and
    // goes to its own field, as wind shows next.
    const auto wave = valuesOfArguments("wave", arguments({word("horizontal"), word("square"), number(-7)}));
    EXPECT_EQ(wave.rows, (std::vector<std::string>{"horizontal", "square", "-7"}));
    const auto wind = valuesOfArguments("wind", arguments({word("blast"), word("right"), number(65535)}));
    EXPECT_EQ(wind.rows, (std::vector<std::string>{"blast", "right"}));
    EXPECT_EQ(wind.seed, 65535);
}

TEST(Procedures, ArgumentsOfTheWrongNumberOrTypeAreRefused)
{
    struct Case {
        std::string effect;
        std::vector<GimpParam> params;
        std::string message;
    };
    // The first list has 3 + 2 = 5 arguments. In the others the parameter's type decides, so "5"
    // sent as a string is no whole number, and a null string is no word.
    const Case cases[] = {
        {"wave", arguments({word("horizontal"), word("square")}), "plug-in-fx-wave takes 6 arguments, not 5"},
        {"wave", arguments({number(0), word("square"), number(5)}), "--direction: expects a word"},
        {"wave", arguments({word("vertical"), word("square"), word("5")}), "--amplitude: expects a whole number"},
        {"wind", arguments({word("wind"), word("left"), word("1")}), "--seed: expects a whole number"},
        {"wind", arguments({word(nullptr), word("left"), number(1)}), "--method: expects a word"},
    };
    for (const auto& c : cases) {
        try {
            valuesOfArguments(c.effect, c.params);
            ADD_FAILURE() << c.message;
        } catch (const run::SettingRefused& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace fx::gimp
