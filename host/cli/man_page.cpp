/*
 * Builds a manual page as one string of roff source by reading a CLI::App, which must be fully
 * defined beforehand. manPage goes through the subcommands twice, for a synopsis line each and
 * then for a section each with arguments and options, and puts fixed text for the other headings
 * around them. Descriptions and footers from the app pass through roff(), while the fixed blocks
 * are roff source already and must carry their own escapes.
 */
#include "host/cli/man_page.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <sstream>

#include <fmt/format.h>

#include "host/cli/file_options.h"
#include "host/run/effect_list.h"
#include "host/run/effect_options.h"

namespace fx::cli {
namespace {

// Text as roff shows it within a line: backslashes and hyphens escaped.
std::string escape(std::string_view text)
{
    // An unescaped hyphen may be typeset as a typographic one, which spoils searching for or
    // copying an option; `--out-dir` becomes `\-\-out\-dir`.
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// Lines of text, escaped, none taken for a request.
std::string roff(std::string_view text)
{
    std::string lines;
    std::istringstream in(escape(text));
    // Each line gets a newline, even a last one that had none, so that the macro appended next
    // starts a line of its own. Empty text gives no lines.
    for (std::string line; std::getline(in, line);) {
        // roff takes a line starting with a dot or an apostrophe for a request and would not print
        // it. The zero-width `\&` in front prevents that: `.png files` becomes `\&.png files`. It
        // goes in after escape(), which would otherwise double its backslash.
        if (!line.empty() && (line.front() == '.' || line.front() == '\'')) line.insert(0, "\\&");
        lines += line + "\n";
    }
    return lines;
}

std::string upper(std::string text)
{
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string synopsis(const CLI::App& command)
{
    std::string line = fmt::format(".B fx {}\n[\\fIoptions\\fR]", command.get_name());
    for (const CLI::Option* option : command.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        const std::string name = upper(option->get_name());
        const bool many = option->get_items_expected_max() > 1;
        const std::string word = fmt::format("\\fI{}\\fR{}", name, many ? "..." : "");
        // Brackets mark an optional argument: info's required effect gives EFFECT, serve's
        // optional image gives [IMAGE].
        line += option->get_required() ? " " + word : " [" + word + "]";
    }
    // Without the break, roff would fill the next command's synopsis into the same line.
    return line + "\n.br\n";
}

std::string optionEntry(const CLI::Option& option)
{
    std::string names;
    for (const auto& s : option.get_snames()) names += (names.empty() ? "" : ", ") + fmt::format("\\fB\\-{}\\fR", s);
    for (const auto& l : option.get_lnames())
        names += (names.empty() ? "" : ", ") + fmt::format("\\fB\\-\\-{}\\fR", escape(l));
    // A positional is shown by its upper-case name alone, matching the synopsis.
    if (option.get_positional()) names = fmt::format("\\fI{}\\fR", upper(option.get_name()));
    // Flags expect no value, so they get no type.
    if (!option.get_positional() && option.get_items_expected_min() > 0 && !option.get_type_name().empty()) {
        std::string type = option.get_type_name();
        // CLI11 puts the text of an option's checks after the type and a colon; only the part
        // before the first colon is kept. Without a colon, find gives npos and the whole name
        // stays.
        type = type.substr(0, type.find(':'));
        names += fmt::format(" \\fI{}\\fR", escape(type));
    }
    // A default CLI11 knows and the description does not give.
    std::string description = option.get_description();
    const std::string byDefault = option.get_default_str();
    // The word anywhere in the description suppresses the addition. serve's --port has none and a
    // captured default, so it gains ` (default 8765)`.
    if (!byDefault.empty() && description.find("default") == std::string::npos)
        description += fmt::format(" (default {})", byDefault);
    // .TP takes the next line as the tag and indents what follows, so the names must stay on one
    // line.
    return ".TP\n" + names + "\n" + roff(description);
}

std::string commandSection(const CLI::App& command)
{
    std::string text = fmt::format(".SS \"fx {}\"\n", command.get_name());
    text += roff(command.get_description());
    for (const CLI::Option* option : command.get_options([](const CLI::Option* o) { return o->get_positional(); }))
        text += optionEntry(*option);
    // The effect options come by effect in the footer; options without a
    // group or a description are fx's inner workings.
    for (const CLI::Option* option : command.get_options([](const CLI::Option* o) {
             // serve's --worker-fd, for example, is in the empty group and stays out of the page.
             return o->nonpositional() && o->get_group() != run::kEffectOptionsGroup && !o->get_group().empty() &&
                    !o->get_description().empty();
         }))
        text += optionEntry(*option);
    // .nf keeps the footer's own line breaks, and .fi must follow or the sections after it would
    // be left unfilled too.
    if (!command.get_footer().empty()) text += ".PP\n.nf\n" + roff(command.get_footer()) + ".fi\n";
    return text;
}

// The description; the effects' names are filled in.
constexpr const char* kDescription = R"(fx applies the {titles} image effects, plug-ins
written for a 16-bit Windows 3.1 image editor, to image files. The plug-ins
run against stand-ins for the system and for the editor's run-time library;
fx works each plug-in's own settings panel as a person would, so that every
option moves one of its controls, and processes the image through it.
.PP
\fIEFFECT\fR is {names}, in
any case, or the path of a plug-in file. A name is looked up in the folders
of \fBFX_PLUGIN_PATH\fR, then in the plug-in folder that belongs to fx itself
(\fIlib/fx\fR beside the folder fx is in, where \fBcmake \-\-install\fR puts
the plug-ins).
.PP
An input of \fB\-\fR is read from standard input and an output of \fB\-\fR is
written to standard output. Outputs are written to a temporary file beside
the target and renamed into place only when complete: a failed or
cancelled run leaves no output, and an input is never changed unless it is
also the output.
)";

// The cancelled statuses are 128 plus the signal's number: SIGINT 2 gives 130, SIGTERM 15 gives
// 143, SIGHUP 1 gives 129.
constexpr const char* kExitStatus = R"(.TP
.B 0
done
.TP
.B 1
an input, output or processing error, said in one line
\fBfx: error: 'PATH': what went wrong (the system's reason)\fR
.TP
.B 2
a usage error, said in one line \fBfx: usage: ...\fR
.TP
.B 130
cancelled by SIGINT (Ctrl\-C); nothing was written
.TP
.B 143
cancelled by SIGTERM; nothing was written
.TP
.B 129
cancelled by SIGHUP; nothing was written
.PP
A batch passes the signal on to its workers and exits with the same status.
)";

// Appended without formatting, so a brace here would stand for itself, unlike in kDescription and
// limitVariables.
constexpr const char* kEnvironment = R"(.TP
.B FX_PLUGIN_PATH
folders searched for plug-ins before fx's own, separated by \fB:\fR
.TP
.B VIPS_CONCURRENCY
the image library's threads for decoding and encoding (default: the cores, at
most 4; in each worker of a batch, the cores shared among the workers)
.TP
.B FX_WIN_INI
the WIN.INI file the plug-ins read their decimal separator from (default:
none, so \fB.\fR is used)
.TP
.B FX_DOS_ROOT
the folder that stands for the DOS drives the plug-ins name (default:
\fIfx-dos-UID\fR in the system's temporary folder, private to the user);
\fBC:\eX.TXT\fR is
\fI$FX_DOS_ROOT/c/X.TXT\fR
)";

// The read limits' settings, with the defaults fx has.
std::string limitVariables()
{
    // Taken from a default-made ReadLimits, so the page follows a change of the defaults. The
    // shifts below divide by 2^20 and 2^30 and round down: a memory limit of 1536M would print as
    // 1G.
    const io::ReadLimits defaults;
    return fmt::format(R"(.TP
.B {}
the most pixels an input may have, when \fB\-\-limit\-pixels\fR is not given
(default {}M; a whole number, optionally followed by K, M or G)
.TP
.B {}
the most memory reading an input may need, when \fB\-\-limit\-memory\fR is
not given (default {}G; a whole number, optionally followed by K, M or G)
)",
                       kLimitPixelsVariable, defaults.maxPixels >> 20, kLimitMemoryVariable, defaults.maxBytes >> 30);
}

// Unfilled, so that each command keeps its own line.
constexpr const char* kExamples = R"(.nf
fx apply threshold photo.png \-o out.png \-\-level 50
fx apply wave photo.jpg \-o out.jpg \-\-shape square \-\-amplitude 20
fx apply wind *.png \-\-out\-dir out \-j 4 \-\-method blast \-\-seed 7
cat in.png | fx apply threshold \- \-o \- \-\-level 50 > out.png
fx apply stucco \-\-files\-from list.txt \-\-out\-dir out \-\-shard 2/8 \-\-no\-clobber
fx panel threshold
fx help wind
.fi
)";

}  // namespace

std::string manPage(const CLI::App& app)
{
    // The empty third field is the date; leaving it out keeps the page the same from one build day
    // to the next.
    std::string page = fmt::format(".TH FX 1 \"\" \"fx {}\" \"User Commands\"\n", FX_VERSION);
    std::string summary = app.get_description();
    // The NAME line supplies the program's name itself, so `fx: apply the ...` becomes `fx \-
    // apply the ...`, the form that whatis and apropos index.
    if (summary.starts_with("fx: ")) summary.erase(0, 4);
    page += ".SH NAME\nfx \\- " + roff(summary);
    page += ".SH SYNOPSIS\n";
    // The filter matters although it accepts everything: without one, CLI11 returns only the
    // subcommands that were parsed, and here that may be none.
    const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    for (const CLI::App* command : commands) page += synopsis(*command);
    page += ".B fx \\-\\-version\n.br\n.B fx \\-\\-help\n";
    page += ".SH DESCRIPTION\n";
    // fmt checks this text only at run time: any brace in kDescription besides the two named
    // fields must be doubled, or format throws.
    page += fmt::format(
        fmt::runtime(kDescription), fmt::arg("titles", run::effectTitles()),
        fmt::arg("names", run::listOfEffects([](std::string_view name) { return "\\fB" + std::string(name) + "\\fR"; },
                                             " or ")));
    page += ".SH COMMANDS\n";
    for (const CLI::App* command : commands) page += commandSection(*command);
    page += ".SH OPTIONS OF FX ITSELF\n";
    // Options of the app itself, such as --version; these are not filtered by group or
    // description.
    for (const CLI::Option* option : app.get_options()) page += optionEntry(*option);
    page += ".SH EXIT STATUS\n";
    page += kExitStatus;
    page += ".SH ENVIRONMENT\n";
    page += kEnvironment;
    page += limitVariables();
    page += ".SH EXAMPLES\n";
    page += kExamples;
    return page;
}

}  // namespace fx::cli
