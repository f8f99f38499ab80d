// What a batch tells while it runs: one line per image in input order,
// results on stdout and failures on stderr, and the progress of the whole
// batch on stderr.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/cli/apply_progress.h"

namespace fx::cli {

class BatchReport {
public:
    // `label` names the bar ("threshold").
    BatchReport(std::size_t total, std::string label, bool showProgress);

    // Image `index` is done. Its lines are printed once every image before
    // it is done: `out` on stdout, `err` (whole lines, "fx: ...") on stderr.
    void done(std::size_t index, std::string out, std::vector<std::string> err, bool failed);
    // The bar at 100% and its line ended; only after every image is done.
    void finish();
    // The bar's line ended as it stands (a cancelled batch).
    void abandon();

    std::size_t failures() const { return failures_; }

private:
    struct Entry {
        bool done = false;
        std::string out;
        std::vector<std::string> err;
    };
    void flush();

    std::vector<Entry> entries_;
    std::size_t printed_ = 0;
    std::size_t finished_ = 0;
    std::size_t failures_ = 0;
    ProgressBar bar_;
};

}  // namespace fx::cli
