// What fx apply's output file carries besides its pixels: the input's XMP
// packet (unless --strip) and, when the file is new, the mode the umask
// gives; an existing file keeps its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

// Checks what accompanies the pixels in a file that fx writes: this metadata packet and the
// permission bits. One test embeds the packet in an input and looks for it in outputs of several
// formats, with and without --strip. The other changes the process's umask for a short scope, runs
// fx on new and existing outputs, and compares the resulting modes after the old umask is back.
const std::string kXmp =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:title>fx test packet</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

TEST(ApplyOutputFile, XmpIsKeptUnlessStripped)
{
    TempFolder dir;
    writeImageWithXmp(dir / "in.png", pattern(9, 7, 3), kXmp);
    // Confirms that the input really carries the packet, so that a failure below points at fx and
    // not at the set-up.
    ASSERT_EQ(xmpOf(dir / "in.png"), kXmp);
    for (const char* extension : {".png", ".tif", ".jpg", ".webp"}) {
        SCOPED_TRACE(extension);
        const auto out = dir / (std::string("out") + extension);
        auto r = runFx({"apply", "threshold", dir / "in.png", "-o", out, "--seed", "1", "--level", "50"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(xmpOf(out), kXmp);
        // Writes over the output of the run before, so the packet must also vanish from a path
        // that held one.
        r = runFx({"apply", "threshold", dir / "in.png", "-o", out, "--seed", "1", "--level", "50", "--strip"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(xmpOf(out), "");
    }
}

// The process's umask for as long as the object lives; fx started meanwhile
// inherits it.
class Umask {
public:
    // umask sets the new mask and returns the old one, which the destructor puts back. Copying is
    // disabled because a copy would restore it a second time.
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t before_;
};

// Drops the file type bits and keeps the permission and special bits. When stat fails the test is
// marked failed and the zeroed struct yields 0.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) ADD_FAILURE() << "no " << path;
    return st.st_mode & 07777;
}

TEST(ApplyOutputFile, NewFilesFollowTheUmaskExistingOnesKeepTheirMode)
{
    const struct {
        mode_t umask;
        // The usual 0666 for a new file less the umask's bits: 022 gives 0644, 077 gives 0600 and
        // 002 gives 0664.
        mode_t fresh;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << c.umask);
        TempFolder dir;
        writeImage(dir / "in.png", pattern(6, 5, 3));
        std::filesystem::create_directory(dir / "batch");
        writeBytes(dir / "kept.png", "old");
        // Set with chmod so that the mode does not depend on the current umask. 0640 matches none
        // of the fresh modes, so a replaced mode would show.
        ASSERT_EQ(::chmod((dir / "kept.png").c_str(), 0640), 0);
        {
            // The block limits the mask to the fx runs; the set-up before it is made under the
            // usual one.
            const Umask mask(c.umask);
            for (const char* name : {"fresh.png", "kept.png"}) {
                const auto r = runFx({"apply", "threshold", dir / "in.png", "-o", dir / name, "--seed", "1"});
                ASSERT_EQ(r.exitCode, 0) << r.err;
            }
            const auto r =
                runFx({"apply", "threshold", dir / "in.png", "--out-dir", dir / "batch", "-j", "1", "--seed", "1"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        EXPECT_EQ(modeOf(dir / "fresh.png"), c.fresh);
        EXPECT_EQ(modeOf(dir / "batch" / "in.png"), c.fresh);
        EXPECT_EQ(modeOf(dir / "kept.png"), 0640u);
        // Shows that the file was rewritten, without which an unchanged mode would mean nothing.
        EXPECT_NE(fileBytes(dir / "kept.png"), "old");
    }
}

}  // namespace
}  // namespace fxtest
