// The fxrc command itself, and the descriptor it wrote for Threshold at
// build time (compiled into this test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win16/module_descriptor.h"
#include "tests/tools/fxrc/test_support.h"

// Runs the resource compiler as a separate process and judges it by its exit status, its error
// text and the files it leaves behind; the last test instead inspects a descriptor already linked
// into this program. Each tool test takes an emptied scratch folder, writes or points to its
// inputs, and passes the folder to the runner, which also puts the captured error text there. The
// descriptor test needs no run of the tool, so it checks what the build produced.
extern "C" const WIN16MODULEDESCRIPTOR Win16ModuleDescriptor;

using namespace fxrc_test;
namespace fs = std::filesystem;

namespace {

// A status of -1 means that the command did not exit normally, for example because a signal ended
// it.
struct ToolRun {
    int status;
    std::string err;
};

// The command goes through the shell, so callers quote each path in args themselves. Error output
// is redirected to a file in dir, which must already exist.
ToolRun fxrc(const std::string& args, const fs::path& dir)
{
    const fs::path err = dir / "stderr.txt";
    const std::string cmd = std::string("\"") + FXRC_EXE + "\" " + args + " 2>\"" + err.string() + "\"";
    const int rc = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked before it can
    // be compared with 0 or 1.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(err)};
}

// The process id keeps test programs running at the same time apart, and removing the folder first
// clears files left under a reused id. Tests in one process need different names, or one would
// wipe the other's folder.
fs::path scratch(const char* name)
{
    const fs::path d = fs::temp_directory_path() / ("fxrc_test_" + std::to_string(::getpid())) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

}  // namespace

TEST(FxrcTool, WritesDescriptorAndDepfile)
{
    const fs::path dir = scratch("ok");
    const fs::path src = sourceDir() / "effects/threshold";
    const ToolRun r =
        fxrc("--def \"" + (src / "threshold.def").string() + "\" --rc \"" + (src / "threshold.rc").string() +
                 "\" --out \"" + (dir / "t.cpp").string() + "\" --depfile \"" + (dir / "t.d").string() + "\"",
             dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string cpp = slurp(dir / "t.cpp");
    EXPECT_NE(cpp.find("#include \"platform/win16/module_descriptor.h\""), std::string::npos);
    EXPECT_NE(
        cpp.find(
            "extern \"C\" __attribute__((visibility(\"default\"))) const WIN16MODULEDESCRIPTOR Win16ModuleDescriptor"),
        std::string::npos);
    const std::string dep = slurp(dir / "t.d");
    // Files named inside the script and the panel must be listed too, or a change to a face or the
    // help text would not trigger a rebuild.
    for (const char* f : {"threshold.def", "threshold.rc", "threshold.panel", "threshold_help.txt", "lock.face",
                          "unlock.face", "resources/help_cursor.txt"})
        EXPECT_NE(dep.find(f), std::string::npos) << f;
    // Searching backwards from position 0 can match only at the start, so the depfile has to open
    // with the output path and a colon.
    EXPECT_EQ(dep.rfind((dir / "t.cpp").string() + ":", 0), 0u);
}

TEST(FxrcTool, AFaultLeavesTheOldOutputAlone)
{
    const fs::path dir = scratch("bad");
    std::ofstream(dir / "x.def") << "LIBRARY FX\nEXPORTS\n  WEP @1\n";
    std::ofstream(dir / "x.rc") << "101 TEMPLATE MOVEABLE \"x.panel\"\n";
    // The string is split in the source only; the written file has two lines, with the unknown
    // class on the second, hence "x.panel:2" in the expected message.
    std::ofstream(dir / "x.panel") << "panel layout=1 text-class=-6 style=0x00,S id=0 \"\"\n  control dial layout=4 "
                                      "text-class=-6 style=0 id=0 \"\"\n";
    // Known old contents show whether a failed run overwrote or truncated the output.
    std::ofstream(dir / "out.cpp") << "old";
    const ToolRun r =
        fxrc("--def \"" + (dir / "x.def").string() + "\" --rc \"" + (dir / "x.rc").string() + "\" --out \"" +
                 (dir / "out.cpp").string() + "\" --depfile \"" + (dir / "out.d").string() + "\"",
             dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("x.panel:2: unknown class 'dial'"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir / "out.cpp"), "old");
    EXPECT_FALSE(fs::exists(dir / "out.d"));
    EXPECT_FALSE(fs::exists(dir / "out.cpp.tmp"));
}

TEST(FxrcTool, DefinitionErrorExitsOne)
{
    const fs::path dir = scratch("def");
    std::ofstream(dir / "x.def") << "LIBRARY FX\nEXPORTS\n  WEP\n";
    // Writing nothing still creates the file, so the run does not fail for want of a script.
    std::ofstream(dir / "x.rc") << "";
    const ToolRun r = fxrc("--def \"" + (dir / "x.def").string() + "\" --rc \"" + (dir / "x.rc").string() +
                               "\" --out \"" + (dir / "o.cpp").string() + "\"",
                           dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("x.def:3: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "o.cpp"));
}

TEST(ThresholdDescriptor, IdentityExportsAndResources)
{
    const WIN16MODULEDESCRIPTOR& d = Win16ModuleDescriptor;
    EXPECT_EQ(d.dwMagic, WIN16_DESCRIPTOR_MAGIC);
    EXPECT_EQ(d.wVersion, WIN16_DESCRIPTOR_VERSION);
    EXPECT_STREQ(d.lpszModuleName, "FX");
    EXPECT_STREQ(d.lpszDescription, "Tessaly Effect");
    EXPECT_EQ(d.wExpectedWinVersion, 0x030A);
    EXPECT_EQ(d.wDataFlags, MODULE_DATA_SINGLE);
    EXPECT_EQ(d.wHeapSize, 2048);
    EXPECT_STREQ(d.lpszEntryName, "FxLibInit");
    // Stops the test on a wrong count, because the loop below indexes five exports.
    ASSERT_EQ(d.cExports, 5);
    struct Export {
        WORD ordinal;
        const char* name;
        const char* symbol;
    };
    const Export exports[] = {{1, "WEP", nullptr},
                              {401, "_FXSTART", nullptr},
                              {402, "_FXPROCESS", nullptr},
                              {403, "_FXEND", nullptr},
                              {404, "DLGPROC", "DlgProc"}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(d.lpExports[i].wOrdinal, exports[i].ordinal);
        EXPECT_STREQ(d.lpExports[i].lpszName, exports[i].name);
        // A null symbol in the table means that the descriptor must hold a null pointer too, which
        // EXPECT_STREQ would not express as plainly.
        if (exports[i].symbol) {
            EXPECT_STREQ(d.lpExports[i].lpszSymbol, exports[i].symbol);
        } else {
            EXPECT_EQ(d.lpExports[i].lpszSymbol, nullptr);
        }
    }
    struct Want {
        WORD type, id, flags;
        DWORD size;
    };
    // Sizes are the stored ones, rounded up to 16: the cursor image of 308 bytes takes 320, its
    // directory of 20 takes 32, and a three-face bitmap of 488 takes 496. The order matters as
    // well, since entries are compared by index.
    const Want want[] = {{256, 101, 0x1030, 1264}, {10, 30000, 0x1030, 288}, {1, 1, 0x1050, 320},
                         {12, 30000, 0x1050, 32},  {2, 11600, 0x1030, 496},  {2, 11601, 0x1030, 496}};
    ASSERT_EQ(d.cResources, 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const WIN16RESOURCE& r = d.lpResources[i];
        EXPECT_EQ(r.wType, want[i].type);
        EXPECT_EQ(r.wId, want[i].id);
        EXPECT_EQ(r.wFlags, want[i].flags);
        EXPECT_EQ(r.cbSize, want[i].size);
        EXPECT_EQ(r.cbSize % 16, 0u);
    }
    const std::string help = slurp(sourceDir() / "effects/threshold/threshold_help.txt");
    const char* text = reinterpret_cast<const char*>(d.lpResources[1].lpBytes);
    // The resource is read as a C string and so must contain a terminating zero; the source file's
    // last newline is not stored, so it is added back here.
    EXPECT_EQ(std::string(text) + "\n", help);
    EXPECT_GE(std::strlen(text), 232u);
    EXPECT_LE(std::strlen(text), 448u);
    // From the terminator to the end of the resource there must be zeros, so no stray bytes follow
    // the text.
    for (DWORD i = std::strlen(text); i < d.lpResources[1].cbSize; ++i) EXPECT_EQ(d.lpResources[1].lpBytes[i], 0);
}
