// Small files whose chunks, segments, tags or boxes claim far more than the
// file holds are refused before any decoder reserves memory for them.
#include "host/io/chunk_walk.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips8>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/io/error.h"
#include "host/io/image_file.h"
#include "host/io/vips_init.h"

namespace fx::io {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

constexpr std::uint32_t kGigabyte = 1u << 30;

// Reads `bytes` as the walks read a file: a range past the end is refused.
auto bytesReader(const Bytes& bytes)
{
    return [&bytes](std::uint64_t offset, std::span<unsigned char> out) {
        if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
        std::memcpy(out.data(), bytes.data() + offset, out.size());
        return true;
    };
}

void be32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}
void le16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void le32(Bytes& out, std::uint32_t v)
{
    le16(out, v & 0xFFFF);
    le16(out, v >> 16);
}

std::uint32_t crc32(const Bytes& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A chunk whose length field says `claimed` (default: its true length); its CRC is right.
Bytes pngChunk(const std::string& type, const Bytes& data, std::uint32_t claimed = 0)
{
    Bytes out;
    be32(out, claimed != 0 ? claimed : static_cast<std::uint32_t>(data.size()));
    out += type + data;
    be32(out, crc32(type + data));
    return out;
}

// A 1 x 1 grey PNG's signature and header, then `chunk`.
Bytes pngWith(const std::string& type, const Bytes& data)
{
    Bytes header;
    be32(header, 1);
    be32(header, 1);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    return "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk(type, data, kGigabyte);
}

// A classic little-endian TIFF with one directory of the given tags (tag,
// type, count, value or offset).
struct Tag {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};
Bytes tiffWith(std::initializer_list<Tag> tags, std::uint32_t directory = 8)
{
    Bytes out = "II";
    le16(out, 42);
    le32(out, directory);
    le16(out, static_cast<std::uint32_t>(tags.size()));
    for (const Tag& t : tags) {
        le16(out, t.tag);
        le16(out, t.type);
        le32(out, t.count);
        le32(out, t.value);
    }
    le32(out, 0);
    return out;
}

Bytes webpWith(std::uint32_t riffSize, const std::string& chunk, std::uint32_t chunkSize)
{
    Bytes out = "RIFF";
    le32(out, riffSize);
    out += "WEBP" + chunk;
    le32(out, chunkSize);
    out += std::string(10, '\0');
    return out;
}

class ChunkWalkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ensureVipsStarted();
        std::string templ = (fs::temp_directory_path() / "fx-chunks-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path put(const std::string& name, const Bytes& bytes)
    {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
};

struct ClaimCase {
    const char* name;
    const char* file;
    Bytes bytes;
    const char* claim;  // in the refusal
};

TEST_F(ChunkWalkTest, SmallFilesClaimingHugeChunksAreRefusedBeforeDecoding)
{
    const std::string text = std::string("Comment") + '\0' + "hi";
    Bytes jpeg = "\xFF\xD8\xFF\xE1";
    jpeg += "\xFF\xF0"
            "Exif";  // an APP1 segment of 65520 bytes in a file of 10
    Bytes heif;
    be32(heif, 24);
    heif += "ftypheic";
    be32(heif, 0);
    heif += "mif1heic";
    be32(heif, kGigabyte);
    heif += "meta";
    Bytes bigTiff = "II";
    le16(bigTiff, 43);
    le16(bigTiff, 8);
    le16(bigTiff, 0);
    le32(bigTiff, 16);
    le32(bigTiff, 0);
    le32(bigTiff, 1);  // one tag, a 64-bit count
    le32(bigTiff, 0);
    le16(bigTiff, 270);
    le16(bigTiff, 2);
    le32(bigTiff, kGigabyte);
    le32(bigTiff, 0);
    le32(bigTiff, 40);
    le32(bigTiff, 0);
    bigTiff += std::string(8, '\0');

    const ClaimCase cases[] = {
        {"tEXt", "in.png", pngWith("tEXt", text), "its tEXt chunk claims 1073741824 bytes"},
        {"zTXt", "in.png", pngWith("zTXt", text), "its zTXt chunk claims 1073741824 bytes"},
        {"iTXt", "in.png", pngWith("iTXt", text), "its iTXt chunk claims 1073741824 bytes"},
        {"pCAL", "in.png", pngWith("pCAL", text), "its pCAL chunk claims 1073741824 bytes"},
        {"sCAL", "in.png",
         pngWith("sCAL", "\x01"
                         "1.0"),
         "its sCAL chunk claims 1073741824 bytes"},
        {"sPLT", "in.png", pngWith("sPLT", text), "its sPLT chunk claims 1073741824 bytes"},
        {"PNG length past 2^31", "in.png", pngWith("tEXt", text).replace(33, 4, "\xFF\xFF\xFF\xF0"),
         "claims 4294967280 bytes"},
        {"TIFF tag count", "in.tif", tiffWith({{256, 3, 1, 1}, {270, 2, kGigabyte, 8}}),
         "its tag 270 claims 1073741824 values"},
        {"TIFF tag offset", "in.tif", tiffWith({{256, 3, 1, 1}, {273, 4, 4, 1u << 28}}),
         "its tag 273 claims 16 bytes at 268435456"},
        {"TIFF directory past the end", "in.tif", tiffWith({{256, 3, 1, 1}}, kGigabyte),
         "its directory at 1073741824 lies past the end"},
        {"BigTIFF tag count", "in.tif", bigTiff, "its tag 270 claims 1073741824 values"},
        {"WebP RIFF size", "in.webp", webpWith(kGigabyte, "VP8 ", 4), "its RIFF header claims 1073741824 bytes"},
        {"WebP chunk", "in.webp", webpWith(22, "VP8X", kGigabyte), "its VP8X chunk claims 1073741824 bytes"},
        {"JPEG segment", "in.jpg", jpeg, "its segment 0xFFE1 claims 65520 bytes"},
        {"HEIF box", "in.heic", heif, "its meta box claims 1073741824 bytes"},
    };
    for (const ClaimCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(c.bytes.size(), 100u);
        const fs::path path = put(c.file, c.bytes);
        try {
            readImage(path);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("damaged or truncated image ("), std::string::npos) << message;
            EXPECT_NE(message.find(c.claim), std::string::npos) << message;
        }
        fs::remove(path);
    }
}

// Every file that the writers make walks clean, in every format that is walked.
TEST_F(ChunkWalkTest, WrittenFilesWalkClean)
{
    const vips::VImage image = vips::VImage::black(37, 23, vips::VImage::option()->set("bands", 3)) + 100;
    for (const char* name : {"o.png", "o.jpg", "o.tif", "o.webp"}) {
        SCOPED_TRACE(name);
        const fs::path path = dir_ / name;
        image.cast(VIPS_FORMAT_UCHAR).write_to_file(path.c_str(), vips::VImage::option()->set("strip", false));
        const std::string ext = path.extension().string();
        const char* format = ext == ".png" ? "PNG" : ext == ".jpg" ? "JPEG" : ext == ".tif" ? "TIFF" : "WebP";
        EXPECT_EQ(oversizedClaim(format, path), "");
        EXPECT_EQ(readImage(path).image.width(), 37);
    }
    // A progressive JPEG and a multi-page TIFF: more segments, more directories.
    image.cast(VIPS_FORMAT_UCHAR).jpegsave((dir_ / "p.jpg").c_str(), vips::VImage::option()->set("interlace", true));
    EXPECT_EQ(oversizedClaim("JPEG", dir_ / "p.jpg"), "");
    vips::VImage pages = image.cast(VIPS_FORMAT_UCHAR).join(image.cast(VIPS_FORMAT_UCHAR), VIPS_DIRECTION_VERTICAL);
    pages.set("page-height", 23);
    pages.tiffsave((dir_ / "m.tif").c_str());
    EXPECT_EQ(oversizedClaim("TIFF", dir_ / "m.tif"), "");
}

// The walk over bytes in memory: each claim measured against what is left.
TEST_F(ChunkWalkTest, ClaimsAreMeasuredAgainstWhatIsLeft)
{
    auto claim = [](const char* format, const Bytes& bytes) {
        return oversizedClaim(format, bytes.size(), bytesReader(bytes));
    };
    Bytes header;
    be32(header, 1);
    be32(header, 1);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    const Bytes start = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header);
    // A chunk that ends exactly at the end fits; one byte more does not.
    EXPECT_EQ(claim("PNG", start + pngChunk("tEXt", "abc")), "");
    EXPECT_NE(claim("PNG", start + pngChunk("tEXt", "abc", 4)), "");
    // Pixel data cut short is the decoder's to find; any other chunk is not.
    EXPECT_EQ(claim("PNG", start + pngChunk("IDAT", "abcdef", 4096).substr(0, 14)), "");
    EXPECT_NE(claim("PNG", start + pngChunk("IDAT", "abcdef", 0x80000000u).substr(0, 14)), "");
    EXPECT_NE(claim("PNG", start + pngChunk("iCCP", "abcdef", 4096).substr(0, 14)), "");
    // Nothing after IEND is walked.
    EXPECT_EQ(claim("PNG", start + pngChunk("IEND", "") + "\xFF\xFF\xFF\xFFjunk"), "");
    // A type that is no word is named as a chunk.
    EXPECT_NE(claim("PNG", start + pngChunk("\x01\x02\x03\x04", "", kGigabyte)).find("a chunk claims"),
              std::string::npos);
    // Formats without lengths to walk pass.
    EXPECT_EQ(claim("GIF", "GIF89a"), "");
    EXPECT_EQ(claim("PNM", "P6\n1 1\n255\n"), "");
    // A TIFF whose directories form a loop ends the walk.
    Bytes loop = tiffWith({{256, 3, 1, 1}});
    loop.replace(loop.size() - 4, 4, std::string("\x08\x00\x00\x00", 4));
    EXPECT_EQ(claim("TIFF", loop), "");
    // WebP: an odd chunk is padded; a chunk ending exactly at the end fits.
    Bytes webp = "RIFF";
    le32(webp, 4 + 8 + 3 + 1);
    webp += "WEBPEXIF";
    le32(webp, 3);
    webp += std::string("abc") + '\0';
    EXPECT_EQ(claim("WebP", webp), "");
    webp.pop_back();
    EXPECT_NE(claim("WebP", webp), "");
    // A JPEG segment, a HEIF box, TIFF tag data ending exactly at the end fit; a byte less of file does not.
    Bytes jpeg = "\xFF\xD8\xFF\xE1";
    jpeg += std::string("\x00\x06", 2) + "abcd";
    Bytes heif;
    be32(heif, 16);
    heif += "ftypheic";
    be32(heif, 0);
    be32(heif, 12);
    heif += "freeabcd";
    const Bytes tiff = tiffWith({{256, 3, 1, 1}, {270, 2, 8, 38}}) + "8 bytes.";
    const struct {
        const char* format;
        const Bytes& whole;
    } endingAtTheEnd[] = {{"JPEG", jpeg}, {"HEIF", heif}, {"TIFF", tiff}};
    for (const auto& c : endingAtTheEnd) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(claim(c.format, c.whole), "");
        EXPECT_NE(claim(c.format, c.whole.substr(0, c.whole.size() - 1)), "");
    }
}

// The bytes of a JPEG's header up to its first scan's data: SOI, a frame
// header of `marker` for `width` x `height` pixels with the components'
// sampling factors, and a scan header over the first `inScan` of them
// (0: all).
Bytes jpegHeader(unsigned marker, unsigned width, unsigned height, std::initializer_list<unsigned> sampling,
                 unsigned inScan = 0)
{
    auto be16 = [](Bytes& out, unsigned v) {
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(static_cast<char>(v & 0xFF));
    };
    const auto components = static_cast<unsigned>(sampling.size());
    if (inScan == 0) inScan = components;
    Bytes out = "\xFF\xD8\xFF";
    out.push_back(static_cast<char>(marker));
    be16(out, 8 + 3 * components);
    out.push_back(8);
    be16(out, height);
    be16(out, width);
    out.push_back(static_cast<char>(components));
    char id = 1;
    for (const unsigned hv : sampling) out += std::string{id++, static_cast<char>(hv), 0};
    out += "\xFF\xDA";
    be16(out, 6 + 2 * inScan);
    out.push_back(static_cast<char>(inScan));
    for (char c = 1; c <= static_cast<char>(inScan); ++c) out += std::string{c, 0};
    return out + std::string("\x00\x3F\x00", 3);
}

// `bytes` bytes of scan data, the last two of them the end marker.
Bytes scanEnded(std::size_t bytes)
{
    return Bytes(bytes - 2, '\x55') + "\xFF\xD9";
}

Bytes inMemoryClaim(const Bytes& bytes)
{
    return oversizedClaim("JPEG", bytes.size(), bytesReader(bytes));
}

// A Huffman-coded scan takes at least one bit for each 8 x 8 block of each
// component; the frame's blocks are counted from its sampling factors.
TEST_F(ChunkWalkTest, JpegScanDataMustHoldABitForEveryBlock)
{
    const struct {
        const char* name;
        unsigned marker, width, height;
        std::initializer_list<unsigned> sampling;
        std::size_t blocks;
    } cases[] = {
        {"grey", 0xC0, 64, 64, {0x11}, 64},
        {"grey, partial blocks", 0xC0, 65, 57, {0x11}, 9 * 8},
        {"colour 4:4:4", 0xC1, 64, 64, {0x11, 0x11, 0x11}, 3 * 64},
        // Luma 8 x 8 blocks, each chroma component 4 x 4.
        {"colour 4:2:0, progressive", 0xC2, 64, 64, {0x22, 0x11, 0x11}, 64 + 2 * 16},
        // Chroma of 33 x 17 pixels: 5 x 3 blocks each.
        {"colour 4:2:0, odd size", 0xC0, 65, 33, {0x22, 0x11, 0x11}, 9 * 5 + 2 * 5 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t needed = (c.blocks + 7) / 8;
        const Bytes header = jpegHeader(c.marker, c.width, c.height, c.sampling);
        EXPECT_EQ(inMemoryClaim(header + scanEnded(needed)), "");
        EXPECT_EQ(inMemoryClaim(header + scanEnded(needed - 1)),
                  "its scan data for " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                      " pixels needs at least " + std::to_string(needed) + " bytes, more than the file holds");
    }
    // Arithmetic coding can hold a flat picture in a few bytes; a frame
    // header the decoder refuses is left to it.
    EXPECT_EQ(inMemoryClaim(jpegHeader(0xC9, 16000, 16000, {0x11}) + scanEnded(10)), "");
    EXPECT_EQ(inMemoryClaim(jpegHeader(0xC0, 16000, 16000, {0x51}) + scanEnded(10)), "");
    EXPECT_EQ(inMemoryClaim(jpegHeader(0xC0, 16000, 0, {0x11}) + scanEnded(10)), "");
}

// A JPEG whose decoder takes in every scan before its first row
// (progressive, or sequential in several scans) is walked to its end
// marker; a baseline one in one scan is left to the streaming decoder.
TEST_F(ChunkWalkTest, AJpegDecodedWholeMustReachItsEndMarker)
{
    const Bytes progressive = jpegHeader(0xC2, 16, 16, {0x11});
    const Bytes arithmetic = jpegHeader(0xCA, 16, 16, {0x11});
    const Bytes sequentialInScans = jpegHeader(0xC0, 16, 16, {0x11, 0x11, 0x11}, 1);
    const Bytes baseline = jpegHeader(0xC0, 16, 16, {0x11});
    const Bytes data("\x12\xFF\x00\x34\xFF\xD0\x56", 7);  // a stuffed 0xFF, a restart marker
    const Bytes nextScan =
        "\xFF\xC4" + Bytes("\x00\x04\x00\x00", 4) + "\xFF\xDA" + Bytes("\x00\x08\x01\x01\x00\x01\x3F\x00", 8);
    const Bytes end = "\xFF\xD9";
    const std::string cut = "it ends inside its scan data, with no end marker";
    const struct {
        const char* name;
        Bytes bytes;
        std::string claim;
    } cases[] = {
        {"ended", progressive + data + end, ""},
        {"more scans, fill bytes, then ended", progressive + data + nextScan + data + "\xFF\xFF" + end, ""},
        {"data after the end marker", progressive + data + end + Bytes("\xFF\x00junk", 6), ""},
        {"cut in its first scan", progressive + data, cut},
        {"cut in a later scan", progressive + data + nextScan + data, cut},
        {"cut after a 0xFF", progressive + data + "\xFF", cut},
        {"cut in a segment between scans", progressive + data + nextScan.substr(0, 3), cut},
        {"segment between scans past the end", progressive + data + Bytes("\xFF\xC4\x10\x00", 4) + end,
         "its segment 0xFFC4 claims 4096 bytes, more than the file holds"},
        {"arithmetic, cut", arithmetic + data, cut},
        {"sequential in scans, cut", sequentialInScans + data, cut},
        {"sequential in scans, ended", sequentialInScans + Bytes(8, '\x55') + nextScan + data + end, ""},
        // Streamed, it stops at its first missing row.
        {"baseline, cut", baseline + Bytes(8, '\x55'), ""},
        // The reader's buffer ends between the 0xFF and the marker's code.
        {"end marker across the reader's buffer", progressive + Bytes(65535, '\x55') + end, ""},
        {"stuffed 0xFF across the reader's buffer", progressive + Bytes(65535, '\x55') + Bytes("\xFF\x00", 2), cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(inMemoryClaim(c.bytes), c.claim);
    }
}

// The walk that checks a JPEG's scans also sizes the coefficients its
// decoder holds when it takes in every scan before its first row.
TEST_F(ChunkWalkTest, AJpegWalkCountsTheBlocksItsDecoderBuffers)
{
    const Bytes data("\x12\xFF\x00\x34", 4);
    const Bytes end = "\xFF\xD9";
    const struct {
        const char* name;
        Bytes bytes;
        std::uint64_t blocks;
        bool cut;
    } cases[] = {
        // Luma 4 x 4 blocks, each chroma component 2 x 2.
        {"progressive 4:2:0", jpegHeader(0xC2, 32, 32, {0x22, 0x11, 0x11}) + data + end, 16 + 2 * 4, false},
        {"progressive, arithmetic", jpegHeader(0xCA, 17, 8, {0x11}) + data + end, 3, false},
        {"sequential in scans", jpegHeader(0xC0, 16, 16, {0x11, 0x11, 0x11}, 1) + data + end, 3 * 4, false},
        {"progressive, cut", jpegHeader(0xC2, 16, 16, {0x11}) + data, 4, true},
        {"baseline in one scan", jpegHeader(0xC0, 16, 16, {0x11, 0x11, 0x11}) + data + end, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileStructure walked = walkStructure("JPEG", c.bytes.size(), bytesReader(c.bytes));
        EXPECT_EQ(walked.jpegBufferedBlocks, c.blocks);
        EXPECT_EQ(walked.claim.empty(), !c.cut) << walked.claim;
    }
}

// The most compressible sound pictures: flat, one DC code of a few bits
// per block, written both ways, each ending exactly as its writer ends it.
TEST_F(ChunkWalkTest, FlatJpegsWalkCleanAndRead)
{
    for (const int bands : {1, 3}) {
        const vips::VImage flat = (vips::VImage::black(2048, 1536, vips::VImage::option()->set("bands", bands)) + 128)
                                      .cast(VIPS_FORMAT_UCHAR);
        for (const bool progressive : {false, true}) {
            SCOPED_TRACE(std::to_string(bands) + (progressive ? " bands, progressive" : " bands, baseline"));
            const fs::path path = dir_ / "flat.jpg";
            flat.jpegsave(path.c_str(), vips::VImage::option()->set("interlace", progressive)->set("Q", 10));
            EXPECT_EQ(oversizedClaim("JPEG", path), "");
            EXPECT_EQ(readImage(path).image.height(), 1536);
        }
    }
}

// The PNG chunks before the first IDAT: an acTL makes the file animated.
TEST_F(ChunkWalkTest, AnAnimatedPngCountsItsFrames)
{
    auto frames = [](const Bytes& bytes) { return animatedPngFrames(bytes.size(), bytesReader(bytes)); };
    Bytes header;
    be32(header, 1);
    be32(header, 1);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    const Bytes start = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header);
    auto acTL = [](std::uint32_t count) {
        Bytes data;
        be32(data, count);
        be32(data, 0);
        return pngChunk("acTL", data);
    };
    const Bytes fcTL = pngChunk("fcTL", Bytes(26, '\0'));
    const Bytes idat = pngChunk("IDAT", "pixels");
    const Bytes end = pngChunk("IEND", "");
    EXPECT_EQ(frames(start + idat + end), 0u);
    // The default image is the first frame when an fcTL comes before it...
    EXPECT_EQ(frames(start + acTL(3) + fcTL + idat + end), 3u);
    EXPECT_EQ(frames(start + pngChunk("tEXt", "a") + acTL(2) + pngChunk("tEXt", "b") + fcTL + idat + end), 2u);
    // ...and an image of its own otherwise.
    EXPECT_EQ(frames(start + acTL(3) + idat + fcTL + end), 4u);
    EXPECT_EQ(frames(start + acTL(1) + fcTL + idat + end), 1u);
    // An acTL after the pixel data is not the PNG's.
    EXPECT_EQ(frames(start + idat + acTL(3) + fcTL + end), 0u);
    // A file cut inside its chunks ends the walk.
    EXPECT_EQ(frames((start + acTL(3)).substr(0, start.size() + 10)), 0u);
}

// The compressed text chunks fx drops, by where they stand: all but the
// last of XMP's, whatever kind that one is.
TEST_F(ChunkWalkTest, APngsCompressedTextChunksAreDroppedButTheXmpKept)
{
    Bytes header;
    be32(header, 1);
    be32(header, 1);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    const Bytes start = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header);
    const std::string xmp("XML:com.adobe.xmp\0", 18);
    const std::string comment("Comment\0", 8);
    // Chunk kinds by name: t tEXt, z zTXt, i iTXt uncompressed, c iTXt
    // compressed; X before a kind makes its keyword XMP's.
    auto chunk = [&](std::string_view kind) {
        const bool isXmp = kind.front() == 'X';
        const char c = kind.back();
        const std::string key = isXmp ? xmp : comment;
        if (c == 't') return pngChunk("tEXt", key + "text");
        if (c == 'z') return pngChunk("zTXt", key + std::string(1, '\0') + "deflated");
        return pngChunk("iTXt", key + std::string{c == 'c' ? '\1' : '\0', '\0', '\0', '\0'} + "text");
    };
    const struct {
        std::vector<std::string_view> chunks;
        std::vector<std::size_t> dropped;  // indices into chunks
    } cases[] = {
        {{}, {}},
        {{"t", "i"}, {}},
        {{"z", "t", "c", "i", "z"}, {0, 2, 4}},
        {{"Xc"}, {}},
        {{"Xc", "z", "Xz", "Xc"}, {0, 1, 2}},
        {{"Xc", "Xt"}, {0}},  // the plain one is XMP's last
        {{"Xt", "Xc"}, {}},
        {{"Xi", "c", "IDAT", "z"}, {1, 3}},  // after the pixel data too
    };
    for (const auto& c : cases) {
        Bytes file = start;
        std::vector<FileRange> expected;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const Bytes bytes = c.chunks[i] == "IDAT" ? pngChunk("IDAT", "pixels") : chunk(c.chunks[i]);
            if (std::find(c.dropped.begin(), c.dropped.end(), i) != c.dropped.end())
                expected.push_back({file.size(), bytes.size()});
            file += bytes;
        }
        file += pngChunk("IEND", "");
        const auto dropped = pngDroppedTextChunks(file.size(), bytesReader(file));
        ASSERT_EQ(dropped.size(), expected.size()) << c.chunks.size() << " chunks";
        for (std::size_t i = 0; i < dropped.size(); ++i) {
            EXPECT_EQ(dropped[i].offset, expected[i].offset);
            EXPECT_EQ(dropped[i].length, expected[i].length);
        }
    }
    // A keyword of 79 bytes still fits; a chunk cut by the file's end ends the walk.
    const Bytes longKey = pngChunk("zTXt", std::string(79, 'k') + std::string(2, '\0') + "x");
    EXPECT_EQ(pngDroppedTextChunks((start + longKey).size(), bytesReader(start + longKey)).size(), 1u);
    const Bytes cut = (start + chunk("z")).substr(0, start.size() + 12);
    EXPECT_TRUE(pngDroppedTextChunks(cut.size(), bytesReader(cut)).empty());
}

}  // namespace
}  // namespace fx::io
