/*
 * Puts the results of images that may end in any order back into input order. done() files each
 * result under its index, and flush() prints the unbroken run of finished entries from printed_
 * onward. One slow image thus holds back the lines of those after it, while the bar already counts
 * them.
 */
#include "host/cli/batch_report.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "host/cli/messages.h"

namespace fx::cli {

BatchReport::BatchReport(std::size_t total, std::string label, bool showProgress)
    : entries_(total), bar_(std::move(label), showProgress)
{
    bar_.update(0, static_cast<int>(total));
}

void BatchReport::done(std::size_t index, std::string out, std::vector<std::string> err, bool failed)
{
    Entry& entry = entries_.at(index);
    entry.done = true;
    entry.out = std::move(out);
    entry.err = std::move(err);
    ++finished_;
    if (failed) ++failures_;
    flush();
    bar_.update(static_cast<int>(finished_), static_cast<int>(entries_.size()));
}

void BatchReport::finish()
{
    bar_.finish();
}

void BatchReport::abandon()
{
    bar_.abandon();
}

void BatchReport::flush()
{
    // The bar leaves its line to a message on stderr, or to a result on a
    // terminal it shares with stdout.
    const bool sharedTerminal = ::isatty(STDOUT_FILENO) != 0;
    // If images 0 and 2 are done, printed_ stops at 1; once image 1 is done, both 1 and 2 are
    // printed in one call.
    for (; printed_ < entries_.size() && entries_[printed_].done; ++printed_) {
        Entry& entry = entries_[printed_];
        if (!entry.err.empty() || (sharedTerminal && !entry.out.empty())) bar_.clearLine();
        for (const auto& line : entry.err) errLine(line);
        if (!entry.out.empty()) writeOut(entry.out);
        std::fflush(stdout);
        // Drops the printed text but keeps the entry marked as done.
        entry = Entry{true, {}, {}};
    }
}

}  // namespace fx::cli
