#include "host/io/descriptor_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/io/vips_init.h"

namespace fx::io {
namespace {

using vips::VImage;

// A pattern that does not compress away, so savers write many blocks.
VImage testImage(int width, int height)
{
    std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t state = 12345;
    for (unsigned char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 24);
    }
    VImage image(vips_image_new_from_memory_copy(bytes.data(), bytes.size(), width, height, 3, VIPS_FORMAT_UCHAR));
    return image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

class DescriptorSaveTest : public testing::Test {
protected:
    void SetUp() override { ensureVipsStarted(); }
};

// Each saver writes into a device that is always full: the failure must be
// seen, whatever the saver does with the failed write. The wide PPM is the
// case whose rows go past the target's buffer in one write.
TEST_F(DescriptorSaveTest, EveryFormatSeesAFullDisk)
{
    const struct {
        Saver saver;
        const char* name;
        int width;
        int height;
    } cases[] = {
        {Saver::Png, "png", 64, 64},
        {Saver::Jpeg, "jpeg", 64, 64},
        {Saver::Tiff, "tiff", 64, 64},
        {Saver::Webp, "webp", 64, 64},
        {Saver::Gif, "gif", 64, 64},
        {Saver::Ppm, "ppm", 32767, 3},
        {Saver::Pgm, "pgm", 64, 64},
        {Saver::Pnm, "pnm", 64, 64},
        {Saver::Bmp, "bmp", 64, 64},
        // .heic is left out: its encoder leaks a block per process, which the
        // sanitizer build's leak checker reports.
        {Saver::Avif, "avif", 64, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const SaveOutcome outcome = saveToDescriptor(testImage(c.width, c.height), c.saver, fd, true, {});
        ::close(fd);
        EXPECT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error, ENOSPC);
        EXPECT_FALSE(outcome.cancelled);
    }
}

class DescriptorFileTest : public DescriptorSaveTest {
protected:
    void SetUp() override
    {
        DescriptorSaveTest::SetUp();
        std::string templ = (std::filesystem::temp_directory_path() / "fx-save-XXXXXX").string();
        fd_ = ::mkstemp(templ.data());
        ASSERT_GE(fd_, 0);
        path_ = templ;
    }
    void TearDown() override
    {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    off_t size() const
    {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    }
    int fd_ = -1;
    std::string path_;
};

TEST_F(DescriptorFileTest, WritesTheWholeFile)
{
    const VImage image = testImage(300, 7);
    const SaveOutcome outcome = saveToDescriptor(image, Saver::Ppm, fd_, true, [] { return false; });
    ASSERT_TRUE(outcome.ok()) << outcome.saverError << " " << outcome.error;
    const VImage back = VImage::new_from_file(path_.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    EXPECT_EQ(back.width(), 300);
    EXPECT_EQ(back.height(), 7);
    EXPECT_EQ((back - image).abs().max(), 0.0);
}

// Once cancelled answers true, nothing more is written and it is not asked
// again; the answer stops the save wherever it comes.
TEST_F(DescriptorFileTest, CancelStopsTheSaveAtOnce)
{
    for (int stopAt : {1, 3}) {
        SCOPED_TRACE(stopAt);
        ASSERT_EQ(::ftruncate(fd_, 0), 0);
        ASSERT_EQ(::lseek(fd_, 0, SEEK_SET), 0);
        int asked = 0;
        const SaveOutcome outcome =
            saveToDescriptor(testImage(2000, 500), Saver::Png, fd_, true, [&] { return ++asked >= stopAt; });
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_EQ(outcome.error, 0);
        EXPECT_EQ(asked, stopAt);
        if (stopAt == 1) {
            EXPECT_EQ(size(), 0);
        }
        EXPECT_LT(size(), 2000 * 500);
    }
}

}  // namespace
}  // namespace fx::io
