/*
 * Finds an embedded file by linear search over the table from pageFiles(), and picks a
 * Content-Type from the ending of a name.
 */
#include "host/web/page_files.h"

#include <algorithm>

namespace fx::web {

std::optional<PageFile> pageFile(std::string_view name)
{
    const auto files = pageFiles();
    const auto it = std::find_if(files.begin(), files.end(), [&](const PageFile& f) { return f.name == name; });
    if (it == files.end()) return std::nullopt;
    // Copies the entry, not the file: both members of PageFile are views into the table's data.
    return *it;
}

std::string_view contentTypeFor(std::string_view name)
{
    struct Type {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Type kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".tif", "image/tiff"},
        {".bmp", "image/bmp"},
        {".cur", "image/x-icon"},
        {".txt", "text/plain; charset=windows-1252"},
    };
    // The match is case-sensitive, so "a.PNG" falls through to the generic type.
    for (const auto& t : kTypes)
        if (name.ends_with(t.extension)) return t.type;
    return "application/octet-stream";
}

}  // namespace fx::web
