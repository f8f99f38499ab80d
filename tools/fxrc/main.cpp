// fxrc: compiles a plug-in's module definition and resource script into the
// C++ source of its module descriptor.
//   fxrc --def X.def --rc X.rc --out X_module.cpp [--depfile X.d]
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tools/fxrc/def_parser.h"
#include "tools/fxrc/descriptor_writer.h"
#include "tools/fxrc/error.h"
#include "tools/fxrc/rc_parser.h"
#include "tools/fxrc/resources.h"
#include "tools/fxrc/source_text.h"

namespace fs = std::filesystem;

namespace {

// Writes beside the target and renames, so a failed run leaves the old file.
void writeAtomically(const fs::path& target, const std::string& text)
{
    // The suffix goes after the whole name, so X_module.cpp becomes X_module.cpp.tmp in the same
    // directory, where the rename need not cross file systems.
    fs::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes what is still buffered, so it must come before the test below; a full
        // disk may show up only here.
        out.close();
        if (!out) {
            // The error_code overload keeps a failed removal from throwing in place of the message
            // below.
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw fxrc::Error(target.string() + ": cannot write");
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw fxrc::Error(target.string() + ": cannot write");
    }
}

// Make's escaping of a file name in a rule.
std::string depName(const std::string& name)
{
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"fxrc: compiles a plug-in's module definition and resources into its module descriptor"};
    std::string defPath, rcPath, outPath, depPath;
    app.add_option("--def", defPath, "module definition (.def)")->required();
    app.add_option("--rc", rcPath, "resource script (.rc)")->required();
    app.add_option("--out", outPath, "the descriptor's C++ source to write")->required();
    app.add_option("--depfile", depPath, "make-style list of every source file read");
    // Returns from main on a bad command line or --help, so the required paths are set below this
    // line.
    CLI11_PARSE(app, argc, argv);

    try {
        const fxrc::ModuleDefinition def = fxrc::parseModuleDefinition(fxrc::readFile(defPath, defPath), defPath);
        const auto script =
            fxrc::parseResourceScript(fxrc::readFile(rcPath, rcPath), rcPath, fs::path(rcPath).parent_path());
        const fxrc::CompiledResources compiled = fxrc::compileResources(script, rcPath);
        // writeDescriptor prints both counts without a range check, so the 16-bit limit is
        // enforced before it runs.
        if (def.exports.size() > 0xFFFF || compiled.resources.size() > 0xFFFF)
            throw fxrc::Error(rcPath + ": too many exports or resources");

        const std::string source = fxrc::writeDescriptor(def, compiled.resources,
                                                         fs::path(defPath).filename().string() + " and " +
                                                             fs::path(rcPath).filename().string());
        std::string deps = depName(outPath) + ":";
        for (const std::string& f : {defPath, rcPath}) deps += " \\\n  " + depName(f);
        for (const fs::path& f : compiled.sources) deps += " \\\n  " + depName(f.lexically_normal().string());
        deps += "\n";

        // Both texts are complete before the first write, so an error in the input leaves both old
        // files alone. If the depfile cannot be written, the old source stays too.
        if (!depPath.empty()) writeAtomically(depPath, deps);
        writeAtomically(outPath, source);
    } catch (const fxrc::Error& e) {
        // Must precede the std::exception handler, which would also catch Error and put a prefix
        // before its file and line.
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "fxrc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
