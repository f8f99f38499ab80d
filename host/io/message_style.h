// fx's one style for a message about a file, "'PATH': what went wrong (the
// system's reason)", and the image library's wording put plainly where it
// leaks into one. Every io::Error passes through here on its way out, so
// the style and the translation live in this one place.
#pragma once

#include <string>
#include <string_view>

namespace fx::io {

// The io layer says "cannot read 'PATH': what" or "cannot write 'PATH':
// what". This makes of it "'PATH': what", or "'PATH': cannot read (Reason)"
// when the what is the system's reason (its text starts in capitals, as
// strerror's do); any other message keeps its words. The library's wording
// is made plain first.
std::string styledMessage(std::string_view message);

// libvips's and its loaders' wording as a user of fx reads it: prefixes
// naming their internals dropped ("magick2vips: libMagick error: "), file
// and source references dropped, known phrases said plainly.
std::string plainLibraryWording(std::string_view text);

}  // namespace fx::io
