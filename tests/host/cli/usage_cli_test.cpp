// fx's command line as a user meets it: unknown commands and options named
// with "did you mean", stray arguments named, --version, the general help,
// effect names in any case, and an effect fx knows but cannot find.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

// One run of fx and what must come of it. CommandLineTest turns args into a command line, compares
// the exit code, then searches the two streams for the listed texts. An empty list checks nothing,
// so a case may leave off unsaid and printed. The exit code also selects checks: 2 demands the
// one-line usage form, and anything but 0 demands that no out.png exists.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> args;  // "IN" and "OUT" name files in the test's folder
    int exitCode;
    std::vector<std::string> said;       // all of these in stderr (usage errors: its one line)
    std::vector<std::string> unsaid{};   // none of these in stderr
    std::vector<std::string> printed{};  // all of these on stdout
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandLineCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {
protected:
    // GoogleTest builds a new fixture for each case, so the check for a missing out.png concerns
    // this case's run alone.
    TempFolder dir;
};

TEST_P(CommandLineTest, SaysWhatItDidNotUnderstand)
{
    const auto& c = GetParam();
    writeImage(dir / "in.png", pattern(6, 4, 3));
    std::vector<std::string> args;
    // Only an argument that is exactly IN or OUT is replaced. A word such as photo.JPG reaches fx
    // as it stands and names no file made here.
    for (const auto& arg : c.args)
        args.push_back(arg == "IN" ? (dir / "in.png").string() : arg == "OUT" ? (dir / "out.png").string() : arg);
    const auto r = runFx(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // Exactly one newline means that several mistakes must share a line: MisspelledOptions expects
    // both of its suggestions within it.
    if (c.exitCode == 2) {
        EXPECT_TRUE(r.err.starts_with("fx: usage: ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    for (const auto& text : c.said) EXPECT_NE(r.err.find(text), std::string::npos) << "'" << text << "' in " << r.err;
    for (const auto& text : c.unsaid) EXPECT_EQ(r.err.find(text), std::string::npos) << "'" << text << "' in " << r.err;
    for (const auto& text : c.printed)
        EXPECT_NE(r.out.find(text), std::string::npos) << "'" << text << "' in " << r.out;
    // A refused command must leave no output behind, even when the arguments named one.
    if (c.exitCode != 0) {
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
}

// Three cases look for this text as a whole, so adding, renaming or reordering a command in fx's
// message means changing it here.
const std::string kCommands = "(commands: apply, panel, help, info, resources, serve)";

// The last argument makes each case's name part of its test's name, so names must be unique and
// hold only letters, digits or underscores. Cases with "did you mean" among the unsaid texts make
// sure that a word too far from any known one gets no suggestion.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandLineCase{
            "MisspelledCommand", {"aply"}, 2, {"unknown command 'aply'", "did you mean 'apply'?", kCommands}},
        CommandLineCase{"UnknownCommand", {"bogus"}, 2, {"unknown command 'bogus'", kCommands}, {"did you mean"}},
        CommandLineCase{"NoCommand", {}, 2, {"no command given", kCommands}},
        CommandLineCase{"Version", {"--version"}, 0, {}, {"usage"}, {"fx " FX_VERSION "\n"}},
        CommandLineCase{
            "MisspelledVersion", {"--verison"}, 2, {"unknown option '--verison'", "did you mean '--version'?"}},
        CommandLineCase{"UnknownTopOption", {"--bogus"}, 2, {"unknown option '--bogus'"}, {"did you mean"}},
        CommandLineCase{
            "StrayArgument", {"info", "threshold", "extra"}, 2, {"unexpected argument 'extra'", "fx info --help"}},
        CommandLineCase{"StrayInput",
                        {"apply", "threshold", "IN", "IN", "-o", "OUT"},
                        2,
                        {"unexpected argument '", "in.png'", "-o takes one input"}},
        CommandLineCase{"MisspelledOption",
                        {"apply", "threshold", "IN", "-o", "OUT", "--levle", "50"},
                        2,
                        {"unknown option '--levle'", "did you mean '--level'?", "fx apply --help"}},
        CommandLineCase{"MisspelledOptions",
                        {"apply", "threshold", "IN", "-o", "OUT", "--levle=50", "--strp"},
                        2,
                        {"unknown option '--levle' (did you mean '--level'?)",
                         "unknown option '--strp' (did you mean '--strip'?)"}},
        CommandLineCase{"UnknownOption",
                        {"apply", "threshold", "IN", "-o", "OUT", "--colour", "red"},
                        2,
                        {"unknown option '--colour'"},
                        {"did you mean"}},
        CommandLineCase{"GeneralHelp", {"help"}, 0, {}, {}, {"Subcommands:", "apply", "resources", "--version"}},
        CommandLineCase{"EffectInCapitals", {"info", "THRESHOLD"}, 0, {}, {}, {"threshold.so"}},
        CommandLineCase{
            "EffectInMixedCase", {"apply", "Wind", "IN", "-o", "OUT", "--method", "stagger", "--seed", "1"}, 0, {}},
        // An effect's name is a command-line word: a wrong one is a usage error.
        CommandLineCase{
            "MisspelledEffect",
            {"info", "thresold"},
            2,
            {"fx: usage: 'thresold': unknown effect", "did you mean 'threshold'?", "stucco, threshold, wave, wind"}},
        CommandLineCase{"UnknownEffect",
                        {"panel", "nosuch"},
                        2,
                        {"fx: usage: 'nosuch': unknown effect"},
                        {"did you mean", "not installed"}},
        CommandLineCase{"MisspelledEffectToApply",
                        {"apply", "wnd", "IN", "-o", "OUT", "--method", "blast"},
                        2,
                        {"fx: usage: 'wnd': unknown effect (did you mean 'wind'?)", "fx apply --help"}},
        // The effect forgotten: the image stands where the effect goes.
        CommandLineCase{"ImageForTheEffect",
                        {"apply", "IN", "-o", "OUT", "--level", "50"},
                        2,
                        {"the first argument should be an effect", "not the image '"}},
        CommandLineCase{"ImageNameForTheEffect",
                        {"apply", "photo.JPG", "-o", "OUT", "--level", "50"},
                        2,
                        {"the first argument should be an effect", "not the image 'photo.JPG'"}}),
    [](const auto& info) { return info.param.name; });

// The option lines of a help text: the first word of each line that starts
// with an option, without its value ("--level" of "    --level 0..100 ...").
std::vector<std::string> listedOptions(const std::string& help)
{
    std::vector<std::string> names;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        // A blank line yields no word and is skipped here too.
        if (!(words >> first) || !first.starts_with('-')) continue;
        // A short and a long form joined by a comma count as the long one: in "-o,--output" the
        // comma is at 2, so the name is taken from 3 on, "--output". A word without ",--" is kept
        // whole.
        const auto comma = first.find(",--");
        names.push_back(comma == std::string::npos ? first : first.substr(comma + 1));
    }
    return names;
}

TEST(ApplyHelp, ListsEveryOptionOncePerEffectThatHasIt)
{
    const auto r = runFx({"apply", "--help"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto names = listedOptions(r.out);
    // Repeats are kept in names, so this tells a name listed twice from one listed once.
    const auto count = [&](const std::string& name) { return std::count(names.begin(), names.end(), name); };
    // Only the names written here are checked, so a new option has to be added to the list to be
    // covered.
    for (const char* name :
         {"--help",     "--output", "--out-dir",  "--jobs",      "--format", "--region", "--background",
          "--seed",     "--strip",  "--progress", "--quiet",     "--click",  "--slider", "--level",
          "--red-cyan", "--method", "--shape",    "--amplitude", "--light",  "--depth"})
        EXPECT_EQ(count(name), 1) << name << " in\n" << r.out;
    // Wind's and Wave's --direction, each under its effect.
    EXPECT_EQ(count("--direction"), 2) << r.out;
}

struct StatedDefault {
    std::string effect;
    std::string option;
    std::string value;
};

// The footer's "(default X)" of every effect option, by effect.
std::vector<StatedDefault> statedDefaults(const std::string& help)
{
    std::vector<StatedDefault> found;
    // If the heading is missing, find gives npos and substr throws, which fails the test rather
    // than returning an empty list.
    std::istringstream lines(help.substr(help.find("Effect options")));
    // Effect and option outlive the loop's turns, so a default on a continuation line still
    // belongs to the option last seen above it.
    std::string effect;
    std::string option;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // Exactly two spaces of indent and a first word ending in a colon mark an effect: "
        // wind:" sets effect to "wind". Deeper lines leave it alone.
        if (line.starts_with("  ") && !line.starts_with("   ") && first.ends_with(':'))
            effect = first.substr(0, first.size() - 1);
        if (first.starts_with("--")) option = first;
        const auto at = line.find("(default ");
        if (at == std::string::npos) continue;
        const auto end = line.find(')', at);
        // "(default " is 9 characters long. With "(default 50)" at 20, the bracket closes at 31,
        // and 31 - 20 - 9 = 2 characters from 29 on give "50".
        found.push_back({effect, option, line.substr(at + 9, end - at - 9)});
    }
    return found;
}

// Every effect option states its default, and giving that value changes
// nothing: the help tells the panel's own defaults.
TEST(ApplyHelp, StatesEachEffectOptionsDefaultTruly)
{
    const auto help = runFx({"apply", "--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    const auto stated = statedDefaults(help.out);
    const auto footer = help.out.substr(help.out.find("Effect options"));
    const auto entries = listedOptions(footer);
    // Both counts come from the same footer, so an option that states no default makes them
    // differ.
    EXPECT_EQ(stated.size(), entries.size()) << footer;
    // Two empty lists would also agree in size, and the loop below would then test nothing.
    ASSERT_GE(stated.size(), 4u);

    TempFolder dir;
    writeImage(dir / "in.png", pattern(30, 20, 3));
    for (const auto& d : stated) {
        SCOPED_TRACE(d.effect + " " + d.option + " " + d.value);
        // Both runs get the same seed, so an effect that draws random numbers cannot differ for
        // that reason.
        auto r = runFx({"apply", d.effect, dir / "in.png", "-o", dir / "plain.png", "--seed", "4", "--quiet"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = runFx(
            {"apply", d.effect, dir / "in.png", "-o", dir / "given.png", "--seed", "4", "--quiet", d.option, d.value});
        // The file names are reused for every option, so a failed run must stop the test before
        // files of an earlier turn are compared.
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readImage(dir / "plain.png").data, readImage(dir / "given.png").data);
    }
}

// A copy of fx with its shared libraries and no plug-ins beside it.
TEST(EffectLookup, AnEffectFxKnowsButCannotFindIsNotInstalled)
{
    TempFolder prefix;
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "lib" / "fx");
    std::filesystem::copy_file(FX_BINARY, prefix / "bin" / "fx");
    // The iterator does not enter subfolders, and lib/fx in the copy stays empty. The extension
    // must be exactly .so, so a name like libx.so.1 is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(FX_LIBRARY_DIR))
        if (entry.is_regular_file() && entry.path().extension() == ".so")
            std::filesystem::copy_file(entry.path(), prefix / "lib" / entry.path().filename());
    ::unsetenv("FX_PLUGIN_PATH");
    // The capital in "Wave" checks that a known effect is recognised in any case, while the
    // message repeats the name as typed.
    for (const char* effect : {"stucco", "Wave"}) {
        SCOPED_TRACE(effect);
        const auto r = runFx({"info", effect}, {}, prefix / "bin" / "fx");
        // A known effect that is absent is an ordinary error, 1, unlike a misspelled name, which
        // is a usage error, 2.
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("fx: error: '") + effect + "': effect not installed"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("unknown"), std::string::npos) << r.err;
    }
    // Even with no plug-ins to be found, fx still tells a name it does not know from one that is
    // not installed.
    const auto r = runFx({"info", "nosuch"}, {}, prefix / "bin" / "fx");
    EXPECT_NE(r.err.find("'nosuch': unknown effect"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace fxtest
