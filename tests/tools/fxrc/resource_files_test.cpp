// The resource dumper: Threshold's resources as files, checked by their
// own headers and by ImageMagick's identify.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>

#include "tests/tools/fxrc/test_support.h"
#include "tools/fxrc/faces.h"
#include "tools/fxrc/rc_parser.h"
#include "tools/fxrc/resource_files.h"
#include "tools/fxrc/resources.h"

using namespace fxrc_test;
namespace fs = std::filesystem;

namespace {

// Takes the real script through parsing and compiling. The result owns the bytes that infos()
// refers to, so a caller keeps it in a variable for as long as it uses those infos.
fxrc::CompiledResources thresholdResources()
{
    const fs::path dir = sourceDir() / "effects/threshold";
    const auto script = fxrc::parseResourceScript(slurp(dir / "threshold.rc"), "threshold.rc", dir);
    return fxrc::compileResources(script, "threshold.rc");
}

// The spans point into the vectors of `rs` and copy nothing. `rs` must outlive the result and stay
// unchanged meanwhile.
std::vector<win16::ResourceInfo> infos(const std::vector<fxrc::Resource>& rs)
{
    std::vector<win16::ResourceInfo> out;
    for (const auto& r : rs) out.push_back({r.type, r.id, r.flags, std::span<const BYTE>(r.bytes)});
    return out;
}

// Keyed by name, so the order of the files is lost and names come out sorted. If two files shared
// a name, the later would replace the earlier.
std::map<std::string, std::vector<std::uint8_t>> byName(const std::vector<fxrc::ResourceFile>& files)
{
    std::map<std::string, std::vector<std::uint8_t>> m;
    for (const auto& f : files) m[f.name] = f.bytes;
    return m;
}

// Returns what the command writes to standard output, or an empty string if it cannot be started.
// The exit status is dropped, and error output is included just when the command itself redirects
// it. Lines longer than the buffer arrive in pieces and are joined again.
std::string run(const std::string& cmd)
{
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    if (!p) return out;
    std::array<char, 256> buf;
    while (fgets(buf.data(), buf.size(), p.get())) out += buf.data();
    return out;
}

}  // namespace

TEST(ResourceFiles, ThresholdsResources)
{
    const auto compiled = thresholdResources();
    const auto files = byName(fxrc::resourceFiles(infos(compiled.resources)));
    std::vector<std::string> names;
    for (const auto& [n, b] : files) names.push_back(n);
    // The cursor's image and its group end up in one .cur file: no separate cursor_image file may
    // appear in this list.
    EXPECT_EQ(names, (std::vector<std::string>{"bitmap_11600.bmp", "bitmap_11601.bmp", "cursor_30000.cur",
                                               "rcdata_30000.txt", "template_101.bin"}));

    const std::string help = slurp(sourceDir() / "effects/threshold/threshold_help.txt");
    const auto& txt = files.at("rcdata_30000.txt");
    // The resource has lost its trailing line breaks, so one is put back. This holds while the
    // help text ends in exactly one.
    EXPECT_EQ(std::string(txt.begin(), txt.end()) + "\n", help);
    EXPECT_EQ(files.at("template_101.bin"), compiled.resources[0].bytes);

    const auto& bmp = files.at("bitmap_11601.bmp");
    ASSERT_GE(bmp.size(), 14u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(u32(bmp, 2), bmp.size());
    // File header 14, info header 40, 16 palette entries of 4 bytes, then 16 rows of 24 bytes (48
    // pixels at 4 bits): 502 bytes.
    EXPECT_EQ(bmp.size(), 14u + 40 + 64 + 24 * 16) << "the DIB without its padding";
    EXPECT_EQ(u32(bmp, 10), 14u + 40 + 64);

    const auto& cur = files.at("cursor_30000.cur");
    // Directory 6, one entry 16, info header 40, two palette entries 8, and two masks of 32 rows
    // by 4 bytes, 256.
    ASSERT_EQ(cur.size(), 6u + 16 + 40 + 8 + 256);
    EXPECT_EQ(u16(cur, 2), 2u);
    EXPECT_EQ(u16(cur, 4), 1u);
    EXPECT_EQ(cur[6], 32);
    // The visible height. The group resource stores 64 because it counts both masks, so the dumper
    // has to halve it.
    EXPECT_EQ(cur[7], 32);
    // In a cursor file the hot spot stands in the directory entry; in the resource it is the first
    // two words of the image.
    EXPECT_EQ(u16(cur, 10), 3u);
    EXPECT_EQ(u16(cur, 12), 28u);
    // 304 bytes, four fewer than the resource's image, since the hot spot words are not copied.
    EXPECT_EQ(u32(cur, 14), 40u + 8 + 256);
    EXPECT_EQ(u32(cur, 18), 22u);
    // At offset 22, after 6 + 16 bytes, the info header begins at once with its own size.
    EXPECT_EQ(u32(cur, 22), 40u);
}

TEST(ResourceFiles, MalformedResourcesFallBackToBin)
{
    // Shorter than the 40-byte info header, so there is nothing to build a .bmp from.
    const std::vector<BYTE> shortBitmap(30, 0);
    // The size field, bytes 52 and 1, says 52 + 256 = 308. The last two bytes are the image's id,
    // so index 18 is its low byte.
    std::vector<BYTE> badGroup = {0, 0, 2, 0, 1, 0, 32, 0, 64, 0, 1, 0, 1, 0, 52, 1, 0, 0, 9, 0};  // names cursor 9
    const std::vector<BYTE> image(16, 0);
    const std::vector<BYTE> noNul = {'a', 'b'};
    const std::vector<BYTE> other = {1, 2, 3};
    // Type, id, flags and bytes. The one cursor image has id 1 while the group asks for 9, so
    // neither finds a partner.
    const std::vector<win16::ResourceInfo> rs = {
        {2, 5, 0, shortBitmap}, {12, 7, 0, badGroup}, {1, 1, 0, image}, {10, 3, 0, noNul}, {300, 4, 0, other}};
    const auto files = byName(fxrc::resourceFiles(rs));
    EXPECT_EQ(files.at("bitmap_5.bin").size(), 30u);
    EXPECT_EQ(files.at("cursor_7.bin"), badGroup);
    EXPECT_EQ(files.at("cursor_image_1.bin"), image) << "an image no group took in";
    EXPECT_EQ(files.at("rcdata_3.txt"), noNul) << "the text ends at the resource's end";
    EXPECT_EQ(files.at("type300_4.bin"), other);
    EXPECT_EQ(files.size(), 5u);

    // A group whose stated size runs past a too-short image.
    badGroup[18] = 1;
    // The group now finds image 1, but that has 16 bytes where 308 are stated, so the group must
    // fall back to .bin instead of being read past its end.
    const std::vector<win16::ResourceInfo> truncated = {{12, 7, 0, badGroup}, {1, 1, 0, image}};
    EXPECT_EQ(byName(fxrc::resourceFiles(truncated)).count("cursor_7.bin"), 1u);
}

TEST(ResourceFiles, ImageMagickOpensTheFiles)
{
    if (run("command -v identify").empty()) GTEST_SKIP() << "identify is not installed";
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("fxrc_identify_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto compiled = thresholdResources();
    for (const auto& f : fxrc::resourceFiles(infos(compiled.resources))) {
        // The stream closes at the end of each round, so the file is complete on disk before
        // identify reads it.
        std::ofstream out(dir / f.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    }
    // A single face too, as Stucco carries one.
    const fxrc::Bytes bulb = fxrc::compileFace(slurp(sourceDir() / "effects/stucco/bulb.face"), "bulb.face");
    const win16::ResourceInfo bulbInfo{2, 201, 0x1030, bulb};
    for (const auto& f : fxrc::resourceFiles(std::span(&bulbInfo, 1))) {
        std::ofstream out(dir / f.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    }
    // identify's line: "NAME BMP3 48x16 48x16+0+0 4-bit sRGB 16c ..." (16c: the palette's size).
    const std::pair<const char*, const char*> bitmaps[] = {
        {"bitmap_11600.bmp", " BMP3 48x16 "}, {"bitmap_11601.bmp", " BMP3 48x16 "}, {"bitmap_201.bmp", " BMP3 16x16 "}};
    for (const auto& [name, shape] : bitmaps) {
        // With error output merged in, a complaint from identify appears in the failure message.
        const std::string out = run("identify '" + (dir / name).string() + "' 2>&1");
        EXPECT_NE(out.find(shape), std::string::npos) << out;
        EXPECT_NE(out.find(" 4-bit "), std::string::npos) << out;
        EXPECT_NE(out.find(" 16c "), std::string::npos) << out;
    }
    // The doubled backslash passes \n on to identify, which turns it into the line break expected
    // below.
    const std::string cur = run("identify -format '%m %wx%h %z\\n' '" + (dir / "cursor_30000.cur").string() + "' 2>&1");
    EXPECT_EQ(cur, "CUR 32x32 1\n");
    fs::remove_all(dir);
}
