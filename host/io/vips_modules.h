// libvips's dynamic modules (the HEIF and ImageMagick loaders and savers,
// and loaders fx refuses), loaded only for a file that needs one: loading
// them all at start-up takes 16 ms, over a third of a small image's run.
#pragma once

#include <span>

#include "host/io/format_allow_list.h"

namespace fx::io {

// Around libvips's start-up, on the thread that starts it: keeps the start
// from loading the modules, then puts the environment back as it was.
class ModulesHeldBack {
public:
    ModulesHeldBack();
    ~ModulesHeldBack();
    ModulesHeldBack(const ModulesHeldBack&) = delete;
    ModulesHeldBack& operator=(const ModulesHeldBack&) = delete;
};

// Loads every module libvips would have loaded at its start, once; safe
// from any thread. Before a file is sniffed or saved that may need one, so
// that every loader and saver is there and libvips decides as it always does.
void loadVipsModules();

// Whether a file starting with `head` may need a module: any but PNG, JPEG,
// GIF, WebP and PNM, which libvips reads itself and no module's loader
// claims (a TIFF may be a slide another module's loader takes first).
bool mayNeedVipsModules(std::span<const unsigned char> head);

// Whether `saver` is a module's (BMP through ImageMagick, HEIF and AVIF).
bool needsVipsModules(Saver saver);

}  // namespace fx::io
