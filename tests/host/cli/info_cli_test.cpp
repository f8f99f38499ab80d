// fx info: the module's identity and its exports by ordinal, and the refusal
// of what is no plug-in.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/host/cli/fx_runner.h"

namespace {

using fxtest::runFx;

TEST(FxInfo, ShowsIdentityExportsAndResources)
{
    auto r = runFx({"info", PROBE_PLUGIN_PATH});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\nmodule +FX\n)"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(\ndescription +Tessaly Effect\n)"))) << r.out;
    for (const char* line : {"@1 +WEP", "@401 +_FXSTART", "@402 +_FXPROCESS", "@403 +_FXEND", "@404 +DLGPROC"})
        EXPECT_TRUE(std::regex_search(r.out, std::regex(std::string("\n  ") + line + "\n"))) << line;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(panel template +101 +\d+ +0x1030 MOVEABLE PURE DISCARDABLE)")))
        << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(group cursor +30000 +\d+ +0x1050 MOVEABLE PRELOAD DISCARDABLE)")))
        << r.out;
}

TEST(FxInfo, RefusesWhatIsNoPlugin)
{
    fxtest::TempFolder folder;
    auto text = folder / "notes.so";
    std::ofstream(text) << "not a library\n";
    struct Case {
        std::string effect;
        const char* message;
    } cases[] = {
        {text.string(), "not an ELF shared library"},
        {(folder / "missing.so").string(), "no such file"},
        {"nosucheffect", "unknown effect 'nosucheffect'"},
    };
    for (const auto& c : cases) {
        auto r = runFx({"info", c.effect});
        EXPECT_EQ(r.exitCode, 1) << c.effect;
        EXPECT_NE(r.err.find("fx: error: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
