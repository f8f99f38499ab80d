// fx_docs man|bash-completion OUTPUT: writes fx's manual page or its bash
// completion, made from fx's own command line. The build runs it.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <string_view>

#include "host/cli/bash_completion.h"
#include "host/cli/fx_app.h"
#include "host/cli/man_page.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fx_docs man|bash-completion OUTPUT\n");
        return 2;
    }
    CLI::App app;
    int exitCode = 0;
    fx::cli::defineFx(app, exitCode);
    const std::string_view what = argv[1];
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (what == "man")
        out << fx::cli::manPage(app);
    else if (what == "bash-completion")
        out << fx::cli::bashCompletion(app);
    else
        return 2;
    out.close();
    if (!out) {
        std::fprintf(stderr, "fx_docs: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
