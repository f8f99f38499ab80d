/*
 * Converts raw resources to named files in two passes. The first pass turns each resource into
 * file bytes, with a plain copy when its contents do not parse, and records the cursor images that
 * a group absorbed. The second pass leaves those images out and settles the names. It must wait
 * for the first to finish, because a group may come after its images in the list. The DIB check is
 * shared by bitmaps and cursors and decides how many bytes belong to the picture.
 */
#include "tools/fxrc/resource_files.h"

#include <optional>
#include <set>

namespace fxrc {
namespace {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;

constexpr WORD kCursor = 1, kBitmap = 2, kRcData = 10, kGroupCursor = 12, kTemplate = 256;

// Little-endian read without a bounds check: the caller has to make sure that at + 1 lies inside
// the view.
std::uint32_t get16(View v, std::size_t at)
{
    return static_cast<std::uint32_t>(v[at] | (v[at + 1] << 8));
}
std::uint32_t get32(View v, std::size_t at)
{
    // get16 returns an unsigned 32-bit value, so shifting the high half by 16 cannot overflow a
    // signed int.
    return get16(v, at) | (get16(v, at + 2) << 16);
}
void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

struct DibShape {
    std::size_t headerAndPalette;  // BITMAPINFOHEADER and colour table
    std::size_t total;             // with the pixel rows
    std::int32_t width, height;    // height as stored (doubled for cursors)
};

// The extent of a DIB with a BITMAPINFOHEADER at the start of `v`, if it fits.
std::optional<DibShape> dibShape(View v)
{
    // The size test comes first, since the reads below reach up to byte 35 of the 40-byte header.
    if (v.size() < 40 || get32(v, 0) != 40) return std::nullopt;
    const auto width = static_cast<std::int32_t>(get32(v, 4));
    const auto height = static_cast<std::int32_t>(get32(v, 8));
    const std::uint32_t planes = get16(v, 12), bits = get16(v, 14), compression = get32(v, 16);
    std::uint32_t colours = get32(v, 32);
    // The row arithmetic below holds only for one plane of uncompressed pixels. The limits on
    // width and height also keep the negation of a negative height within range.
    if (planes != 1 || compression != 0 || width <= 0 || width > 32767 || height == 0 || height < -32767 ||
        height > 32767)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return std::nullopt;
    if (bits <= 8) {
        // A stored count of zero means the full table, for example 256 colours at 8 bits. A larger
        // count than the depth can index is refused.
        if (colours == 0) colours = 1u << bits;
        if (colours > (1u << bits)) return std::nullopt;
    } else {
        // At 24 bits the pixels hold their own colours, so a stored count adds no table to the
        // size.
        colours = 0;
    }
    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
    // so 32 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
    // A negative height marks rows stored top down; their number is the absolute value.
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    DibShape s{40 + 4 * static_cast<std::size_t>(colours), 0, width, height};
    s.total = s.headerAndPalette + rowBytes * rows;
    // Bytes left over after the picture are accepted, since stored resources may be padded.
    // Callers cut at `total`.
    if (s.total > v.size()) return std::nullopt;
    return s;
}

// Puts the 14-byte file header, which resources lack, in front of the DIB. Returns nothing if
// dibShape refuses the bytes.
std::optional<Bytes> bmpFile(View v)
{
    const auto dib = dibShape(v);
    if (!dib) return std::nullopt;
    Bytes out{'B', 'M'};
    put32(out, static_cast<std::uint32_t>(14 + dib->total));
    put32(out, 0);
    // Offset of the pixels in the file. A 1-bit image with two colours has 40 + 8 bytes before
    // them, so this is 62.
    put32(out, static_cast<std::uint32_t>(14 + dib->headerAndPalette));
    out.insert(out.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(dib->total));
    return out;
}

// Returns the first match, as a pointer into the caller's span, or null if there is none.
const win16::ResourceInfo* find(std::span<const win16::ResourceInfo> all, WORD type, WORD id)
{
    for (const auto& r : all)
        if (r.type == type && r.id == id) return &r;
    return nullptr;
}

// A cursor file from a group cursor: one entry per image the group names.
std::optional<Bytes> curFile(View group, std::span<const win16::ResourceInfo> all, std::set<WORD>& usedImages)
{
    if (group.size() < 6 || get16(group, 0) != 0 || get16(group, 2) != 2) return std::nullopt;
    const std::size_t count = get16(group, 4);
    // An empty group is refused, and the directory of 14 bytes an entry must fit before any entry
    // is read.
    if (count == 0 || group.size() < 6 + 14 * count) return std::nullopt;

    struct Entry {
        std::uint32_t width, height, hotX, hotY;
        View dib;
        WORD id;
    };
    // Everything is checked and collected before output starts, so one bad image rejects the whole
    // group. The views point into the resource bytes and copy nothing.
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 14 * i;
        const auto id = static_cast<WORD>(get16(group, at + 12));
        const win16::ResourceInfo* image = find(all, kCursor, id);
        if (!image || image->bytes.size() < 4) return std::nullopt;
        // The stated size bounds the image; the stored size bounds both.
        const std::size_t size = std::min<std::size_t>(get32(group, at + 8), image->bytes.size());
        if (size < 4) return std::nullopt;
        // A cursor image begins with two words for the hot spot; the DIB follows them.
        const View dib = image->bytes.subspan(4, size - 4);
        const auto shape = dibShape(dib);
        // The stored height covers both masks, so it must be positive and even, and half of it is
        // the visible height.
        if (!shape || shape->height <= 0 || shape->height % 2 != 0 || shape->width > 255 || shape->height / 2 > 255)
            return std::nullopt;
        // The image rows (XOR mask) then the AND mask, one bit a pixel.
        const std::uint32_t bits = get16(dib, 14);
        const auto rows = static_cast<std::size_t>(shape->height / 2);
        const std::size_t width = static_cast<std::size_t>(shape->width);
        // Both masks pad their rows to four bytes. A 32 by 32 cursor at 1 bit has 48 bytes of
        // header and palette and (4 + 4) * 32 = 256 of rows, 304 in all.
        const std::size_t dibBytes =
            shape->headerAndPalette + ((width * bits + 31) / 32 * 4 + (width + 31) / 32 * 4) * rows;
        if (dibBytes > dib.size()) return std::nullopt;
        entries.push_back({static_cast<std::uint32_t>(shape->width), static_cast<std::uint32_t>(shape->height / 2),
                           get16(image->bytes, 0), get16(image->bytes, 2), dib.first(dibBytes), id});
    }

    Bytes out;
    put16(out, 0);
    put16(out, 2);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    // Images start after the 6-byte header and 16 bytes an entry, at 22 for a single image.
    std::size_t offset = 6 + 16 * entries.size();
    for (const Entry& e : entries) {
        out.push_back(static_cast<std::uint8_t>(e.width == 256 ? 0 : e.width));
        out.push_back(static_cast<std::uint8_t>(e.height == 256 ? 0 : e.height));
        out.push_back(0);  // colour count: none for cursors
        out.push_back(0);
        put16(out, e.hotX);
        put16(out, e.hotY);
        put32(out, static_cast<std::uint32_t>(e.dib.size()));
        put32(out, static_cast<std::uint32_t>(offset));
        offset += e.dib.size();
    }
    // The images must follow in directory order, or the offsets written above would be wrong. Ids
    // are marked as used only here, so a group that failed leaves its images to be written as
    // files of their own.
    for (const Entry& e : entries) {
        out.insert(out.end(), e.dib.begin(), e.dib.end());
        usedImages.insert(e.id);
    }
    return out;
}

std::string prefix(WORD type)
{
    switch (type) {
    case kCursor: return "cursor_image";
    case kBitmap: return "bitmap";
    case kRcData: return "rcdata";
    case kGroupCursor: return "cursor";
    case kTemplate: return "template";
    default: return "type" + std::to_string(type);
    }
}

}  // namespace

std::vector<ResourceFile> resourceFiles(std::span<const win16::ResourceInfo> resources)
{
    std::vector<ResourceFile> files;
    std::set<WORD> usedImages;
    // One slot per resource, by index, so that the second pass keeps the input order.
    std::vector<std::optional<ResourceFile>> byResource(resources.size());

    for (std::size_t i = 0; i < resources.size(); ++i) {
        const win16::ResourceInfo& r = resources[i];
        const std::string stem = prefix(r.type) + "_" + std::to_string(r.id);
        std::optional<Bytes> converted;
        std::string ext = ".bin";
        if (r.type == kBitmap) {
            converted = bmpFile(r.bytes);
            ext = ".bmp";
        } else if (r.type == kGroupCursor) {
            converted = curFile(r.bytes, resources, usedImages);
            ext = ".cur";
        } else if (r.type == kRcData) {
            // Stops at the first NUL, which also drops the padding. Without a NUL the whole
            // resource is the text.
            std::size_t n = 0;
            while (n < r.bytes.size() && r.bytes[n] != 0) ++n;
            converted = Bytes(r.bytes.begin(), r.bytes.begin() + static_cast<std::ptrdiff_t>(n));
            ext = ".txt";
        }
        // An empty text still counts as converted; only a failed bitmap or group falls back to
        // .bin.
        if (converted)
            byResource[i] = ResourceFile{stem + ext, std::move(*converted)};
        else
            byResource[i] = ResourceFile{stem + ".bin", Bytes(r.bytes.begin(), r.bytes.end())};
    }

    std::set<std::string> names;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].type == kCursor && usedImages.count(resources[i].id)) continue;
        ResourceFile f = std::move(*byResource[i]);
        // Two resources of one type and id cannot come from fxrc, but keep names unique anyway.
        std::string name = f.name;
        // A second bitmap_5.bmp becomes 2_bitmap_5.bmp, a third 3_bitmap_5.bmp.
        for (int n = 2; !names.insert(name).second; ++n) name = std::to_string(n) + "_" + f.name;
        f.name = name;
        files.push_back(std::move(f));
    }
    return files;
}

}  // namespace fxrc
