/*
 * Tests the file calls, the profile lookup and the clock of the 16-bit Windows layer, mostly
 * against real files. DosFiles points the drive root at a fresh temporary folder, where each drive
 * letter is a subfolder, so a test can make DOS calls and then look at the same files through
 * std::filesystem. Profile writes a small WIN.INI and points the lookup at it. The drive root, the
 * profile path, the clock and the environment variables outlast a single test, so they are cleared
 * or put back at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/win16/host_api.h"
#include "platform/win16/win16.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        // The process id keeps test processes running at the same time apart, the clock count the
        // folders made one after another within a process.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::temp_directory_path() / ("win16text-" + std::to_string(::getpid()) + "-" + std::to_string(stamp));
        fs::create_directories(path_);
    }
    ~TempFolder()
    {
        // With an error_code, remove_all reports a file it cannot delete without throwing; an
        // exception leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Binary mode brings "\r\n" back byte for byte. A missing file gives an empty string, the same as
// an empty file.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The stream is closed on return, so a call made next sees the text. The
// folder must exist already, as ofstream makes none.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override { win16::setDriveRoot(root.path()); }
    // An empty path takes the setting back, after which the default root applies again; the
    // DosRoot tests use the same call.
    void TearDown() override { win16::setDriveRoot({}); }
    // As a member it exists before SetUp hands its path on, and it is removed only after TearDown
    // has cleared the setting.
    TempFolder root;
};

TEST_F(DosFiles, PathResolution)
{
    struct Accepted {
        const char* dos;
        const char* relative;
    };
    // The drive letter becomes a lower-case folder, a missing drive means C, both slashes
    // separate, and doubled separators and "." parts drop out. The case of names is kept, so
    // "D:\Sub\File.Txt" gives "d/Sub/File.Txt".
    const Accepted accepted[] = {
        {"c:\\DLLDEBUG.TXT", "c/DLLDEBUG.TXT"},
        {"C:\\DLLDEBUG.TXT", "c/DLLDEBUG.TXT"},
        {"\\DLLDEBUG.TXT", "c/DLLDEBUG.TXT"},
        {"DLLDEBUG.TXT", "c/DLLDEBUG.TXT"},
        {"/DLLDEBUG.TXT", "c/DLLDEBUG.TXT"},
        {"c:/DLLDEBUG.TXT", "c/DLLDEBUG.TXT"},
        {"c:DLLDEBUG.TXT", "c/DLLDEBUG.TXT"},
        {"D:\\Sub\\File.Txt", "d/Sub/File.Txt"},
        {"z:\\a/b\\c.txt", "z/a/b/c.txt"},
        {"c:\\a\\\\b.txt", "c/a/b.txt"},
        {"c:\\.\\x.txt", "c/x.txt"},
        {"keep.Case", "c/keep.Case"},
        {"/etc/passwd", "c/etc/passwd"},  // a DOS root path, kept inside drive C
        {"...", "c/..."},
    };
    for (const Accepted& a : accepted) {
        const auto resolved = win16::resolveDosPath(a.dos);
        ASSERT_TRUE(resolved.has_value()) << a.dos;
        EXPECT_EQ(*resolved, root.path() / a.relative) << a.dos;
    }

    // The length of 10 covers "c:\a", the NUL and "b.txt". Without it the string would end at the
    // NUL and hold just "c:\a".
    const std::string withNul("c:\\a\0b.txt", 10);
    // A ".." is refused even where it would stay inside the drive, as in "c:\sub\..". So are
    // server names, a colon anywhere but after a drive letter, and control characters; the last
    // entry holds a real tab, since its "\t" is not doubled.
    const std::string_view rejected[] = {
        "",
        "..\\x.txt",
        "c:\\..\\x.txt",
        "\\sub\\..\\..\\x.txt",
        "c:\\sub\\..",
        "../x.txt",
        "\\\\server\\share\\x.txt",
        "//server/share/x.txt",
        "c:\\\\server\\x.txt",
        "c:\\a:b.txt",
        "x.txt:stream",
        "1:\\x.txt",
        ":x.txt",
        withNul,
        "c:\\tab\there.txt",
    };
    for (std::string_view r : rejected) {
        EXPECT_FALSE(win16::resolveDosPath(r).has_value()) << r;
        const std::string name(r);
        // Names with an embedded NUL cannot reach the file calls as such.
        if (name.find('\0') == std::string::npos) {
            EXPECT_EQ(_lcreat(name.c_str(), 0), HFILE_ERROR) << r;
            EXPECT_EQ(_lopen(name.c_str(), OF_READ), HFILE_ERROR) << r;
        }
    }
    // Looks beside the root folder itself, since a failed return value alone would not show that
    // no file was made there.
    EXPECT_FALSE(fs::exists(root.path().parent_path() / "x.txt"));
}

// A symbolic link inside the drives folder is never followed, so no DOS path
// reaches a file outside it through one; the configured root may be a link.
TEST_F(DosFiles, LinksInsideTheDrivesFolderAreNotFollowed)
{
    TempFolder outside;
    writeText(outside.path() / "victim.txt", "keep");
    fs::create_directories(root.path() / "c");
    fs::create_symlink(outside.path() / "victim.txt", root.path() / "c" / "LINK.TXT");
    // Creating through this link would make none.txt in the outside folder, which is checked for
    // at the end.
    fs::create_symlink(outside.path() / "none.txt", root.path() / "c" / "DANGLING.TXT");
    fs::create_directory_symlink(outside.path(), root.path() / "c" / "OUT");
    // Here the drive's folder is itself the link, so the check has to include the first part below
    // the root.
    fs::create_directory_symlink(outside.path(), root.path() / "e");

    const char* refused[] = {"\\LINK.TXT",     "c:\\DANGLING.TXT", "\\OUT\\victim.txt",
                             "\\OUT\\NEW.TXT", "e:\\victim.txt",   "e:\\NEW.TXT"};
    for (const char* name : refused) {
        EXPECT_EQ(_lcreat(name, 0), HFILE_ERROR) << name;
        EXPECT_EQ(_lopen(name, OF_READ), HFILE_ERROR) << name;
        EXPECT_EQ(_lopen(name, OF_WRITE), HFILE_ERROR) << name;
    }
    // The targets are inspected as well because _lcreat empties an existing file: a call that
    // followed the link and then failed would still have lost "keep".
    EXPECT_EQ(readAll(outside.path() / "victim.txt"), "keep");
    EXPECT_FALSE(fs::exists(outside.path() / "none.txt"));
    EXPECT_FALSE(fs::exists(outside.path() / "NEW.TXT"));

    // The root named by the setting may itself be a link.
    TempFolder linkHolder;
    fs::create_directory_symlink(root.path(), linkHolder.path() / "drives");
    // Takes the place of the root set by the fixture, so the same files are now reached through
    // the link.
    win16::setDriveRoot(linkHolder.path() / "drives");
    const HFILE hf = _lcreat("\\REAL.TXT", 0);
    // HFILE_ERROR is -1 and 0 is no handle either, so a usable handle is above 0.
    ASSERT_GT(hf, 0);
    EXPECT_EQ(_lwrite(hf, "ok", 2), 2u);
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(readAll(root.path() / "c" / "REAL.TXT"), "ok");
}

TEST(DosRoot, DefaultFromEnvironmentThenTemporaryFolder)
{
    win16::setDriveRoot({});
    const char* saved = std::getenv("FX_DOS_ROOT");
    // Copied, because the pointer from getenv may no longer be valid once the variable is changed.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;

    ::setenv("FX_DOS_ROOT", "/some/dos/root", 1);
    // The folder need not exist for this: the drive's "c" and the name are simply added to the
    // root.
    EXPECT_EQ(win16::resolveDosPath("\\X.TXT"), fs::path("/some/dos/root/c/X.TXT"));
    ::unsetenv("FX_DOS_ROOT");
    EXPECT_EQ(win16::resolveDosPath("\\X.TXT"),
              fs::temp_directory_path() / ("fx-dos-" + std::to_string(::geteuid())) / "c" / "X.TXT");

    if (previous) ::setenv("FX_DOS_ROOT", previous->c_str(), 1);
}

// The default root is the user's own folder in the temporary folder (TMPDIR
// here): made private when missing, and not used when it could be another
// user's doing.
TEST(DosRoot, DefaultRootIsPrivateToTheUser)
{
    struct Case {
        const char* name;
        // Puts something, or nothing, in the place of the default root before the first file call
        // of the case.
        void (*prepare)(const fs::path& root, const fs::path& elsewhere);
        bool usable;
    };
    // WritableByOthers needs the chmod after the mkdir, since the mode given to mkdir is reduced
    // by the umask, which commonly removes the write bits for others.
    const Case cases[] = {
        {"Missing", [](const fs::path&, const fs::path&) {}, true},
        {"OursAndPrivate", [](const fs::path& root, const fs::path&) { ::mkdir(root.c_str(), 0700); }, true},
        {"ALinkToAnotherFolder",
         [](const fs::path& root, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, root); }, false},
        {"WritableByOthers",
         [](const fs::path& root, const fs::path&) {
             ::mkdir(root.c_str(), 0700);
             ::chmod(root.c_str(), 0777);
         },
         false},
    };
    const char* saved = std::getenv("TMPDIR");
    const std::optional<std::string> previousTmp = saved ? std::optional<std::string>(saved) : std::nullopt;
    const char* savedRoot = std::getenv("FX_DOS_ROOT");
    const std::optional<std::string> previousRoot = savedRoot ? std::optional<std::string>(savedRoot) : std::nullopt;
    ::unsetenv("FX_DOS_ROOT");
    // A set root or FX_DOS_ROOT would be used in place of the default root under test, so both are
    // cleared.
    win16::setDriveRoot({});
    const TempFolder base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own TMPDIR, so a root made by one case is not found by the next.
        const fs::path tmp = base.path() / c.name;
        const fs::path elsewhere = base.path() / (std::string(c.name) + "-elsewhere");
        fs::create_directories(tmp);
        fs::create_directories(elsewhere);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        // Must be the name the layer builds from the effective user id; otherwise prepare would
        // work on a folder that no call uses.
        const fs::path root = tmp / ("fx-dos-" + std::to_string(::geteuid()));
        c.prepare(root, elsewhere);

        const HFILE file = _lcreat("\\X.TXT", 0);
        EXPECT_EQ(file != HFILE_ERROR, c.usable);
        if (file != HFILE_ERROR) {
            _lclose(file);
            EXPECT_TRUE(fs::exists(root / "c" / "X.TXT"));
            // lstat describes the root itself and not the target of a link. The mask 0777 drops
            // the file type bits and leaves the permissions, which must be 0700, the owner alone.
            struct stat info {};
            ASSERT_EQ(::lstat(root.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
        // In the link case a call that followed the link would have left a folder "c" here.
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
    if (previousTmp)
        ::setenv("TMPDIR", previousTmp->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    if (previousRoot) ::setenv("FX_DOS_ROOT", previousRoot->c_str(), 1);
}

TEST_F(DosFiles, CreateWriteSeekReadClose)
{
    // The drive folder does not exist yet: creating the file makes it.
    ASSERT_FALSE(fs::exists(root.path() / "c"));
    const HFILE hf = _lcreat("\\DLLDEBUG.TXT", 0);
    ASSERT_GT(hf, 0);
    EXPECT_EQ(_lwrite(hf, "hello\r\n", 7), 7u);
    EXPECT_EQ(_lwrite(hf, "world\r\n", 7), 7u);
    // Origin 1 counts from the current position, so an offset of 0 asks where it is: two writes of
    // 7 bytes give 14.
    EXPECT_EQ(_llseek(hf, 0, 1), 14);
    EXPECT_EQ(_llseek(hf, 0, 0), 0);

    char buffer[32] = {};
    EXPECT_EQ(_lread(hf, buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // From 5, two bytes on skips the "\r\n" and lands on 7, the start of "world".
    EXPECT_EQ(_llseek(hf, 2, 1), 7);
    EXPECT_EQ(_lread(hf, buffer, sizeof buffer), 7u);  // short read at the end
    EXPECT_EQ(std::string(buffer, 7), "world\r\n");
    EXPECT_EQ(_lread(hf, buffer, sizeof buffer), 0u);
    // Origin 2 counts from the end: 14 - 3 = 11.
    EXPECT_EQ(_llseek(hf, -3, 2), 11);
    EXPECT_EQ(_llseek(hf, -100, 1), HFILE_ERROR);  // before the start
    EXPECT_EQ(_llseek(hf, 0, 1), 11);              // position unchanged
    EXPECT_EQ(_llseek(hf, 0, 3), HFILE_ERROR);     // no such origin
    EXPECT_EQ(_lclose(hf), 0);
    EXPECT_EQ(readAll(root.path() / "c" / "DLLDEBUG.TXT"), "hello\r\nworld\r\n");

    // Reopened for writing at its end, as a log appends; the other spellings
    // of the name reach the same file.
    const HFILE append = _lopen("c:\\DLLDEBUG.TXT", OF_WRITE);
    ASSERT_GT(append, 0);
    // Opening keeps the 14 bytes; it is this seek that makes the next write append, for 18 bytes
    // in all.
    EXPECT_EQ(_llseek(append, 0, 2), 14);
    EXPECT_EQ(_lwrite(append, "more", 4), 4u);
    // Reads and writes return an unsigned count, so a failure has to be compared with HFILE_ERROR
    // cast to UINT.
    EXPECT_EQ(_lread(append, buffer, 4), static_cast<UINT>(HFILE_ERROR));  // write-only
    EXPECT_EQ(_lclose(append), 0);

    const HFILE reader = _lopen("DLLDEBUG.TXT", OF_READ);
    ASSERT_GT(reader, 0);
    EXPECT_EQ(_lread(reader, buffer, sizeof buffer), 18u);
    EXPECT_EQ(_lwrite(reader, "x", 1), static_cast<UINT>(HFILE_ERROR));  // read-only
    EXPECT_EQ(_lclose(reader), 0);
    EXPECT_EQ(readAll(root.path() / "c" / "DLLDEBUG.TXT"), "hello\r\nworld\r\nmore");

    // _lcreat empties an existing file.
    const HFILE again = _lcreat("C:/DLLDEBUG.TXT", 0);
    ASSERT_GT(again, 0);
    EXPECT_EQ(_llseek(again, 0, 2), 0);
    EXPECT_EQ(_lclose(again), 0);
    EXPECT_EQ(fs::file_size(root.path() / "c" / "DLLDEBUG.TXT"), 0u);
}

TEST_F(DosFiles, ReadWriteModeAndTruncatingWrite)
{
    fs::create_directories(root.path() / "c");
    writeText(root.path() / "c" / "DATA.BIN", "0123456789");
    const HFILE hf = _lopen("DATA.BIN", OF_READWRITE);
    ASSERT_GT(hf, 0);
    EXPECT_EQ(_llseek(hf, 4, 0), 4);
    // Replaces "45" and leaves the position at 6, so the empty write that follows cuts off "6789".
    EXPECT_EQ(_lwrite(hf, "ab", 2), 2u);
    // Writing nothing ends the file at the position, as in DOS.
    EXPECT_EQ(_lwrite(hf, "", 0), 0u);
    EXPECT_EQ(_llseek(hf, 0, 0), 0);
    char buffer[16] = {};
    EXPECT_EQ(_lread(hf, buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "0123ab");
    EXPECT_EQ(_lwrite(hf, nullptr, 3), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_lclose(hf), 0);
}

TEST_F(DosFiles, HandlesAndFailures)
{
    EXPECT_EQ(_lopen("\\MISSING.TXT", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen(nullptr, OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lcreat(nullptr, 0), HFILE_ERROR);
    EXPECT_EQ(_lopen("\\A.TXT", 3), HFILE_ERROR);  // no such access mode
    // Folders inside a path are not made on demand; the drive's is.
    EXPECT_EQ(_lcreat("d:\\NOFOLDER\\X.TXT", 0), HFILE_ERROR);
    // The drive's folder was made although the call itself failed on the missing NOFOLDER.
    EXPECT_TRUE(fs::is_directory(root.path() / "d"));
    // A folder is not a file.
    fs::create_directories(root.path() / "c" / "DIR");
    EXPECT_EQ(_lopen("\\DIR", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lcreat("\\DIR", 0), HFILE_ERROR);

    const HFILE first = _lcreat("\\ONE.TXT", 0);
    const HFILE second = _lcreat("\\TWO.TXT", 0);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(_lclose(first), 0);
    EXPECT_EQ(_lclose(first), HFILE_ERROR);  // already closed
    EXPECT_EQ(_lwrite(first, "x", 1), static_cast<UINT>(HFILE_ERROR));
    // With no buffer needed for 0 bytes, the closed handle is the one reason left for this to
    // fail.
    EXPECT_EQ(_lread(first, nullptr, 0), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(_llseek(first, 0, 0), HFILE_ERROR);
    // The freed handle is issued again.
    const HFILE third = _lcreat("\\THREE.TXT", 0);
    // Because numbers are reused, a handle kept after _lclose may come to name another file.
    EXPECT_EQ(third, first);
    EXPECT_EQ(_lclose(third), 0);
    EXPECT_EQ(_lclose(second), 0);
    EXPECT_EQ(_lclose(0), HFILE_ERROR);
    EXPECT_EQ(_lclose(1234), HFILE_ERROR);
    EXPECT_TRUE(fs::exists(root.path() / "c" / "TWO.TXT"));
}

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ini = folder.path() / "WIN.INI";
        // The second sDecimal shows which of two equal keys wins, "load=" is a key with an empty
        // value, and the quotes around "a b" are to be removed by the lookup.
        writeText(ini, "[windows]\r\n"
                       "load=\r\n"
                       "[Intl]\r\n"
                       "sDecimal=,\r\n"
                       "sLongText=abcdefghijklmnopqrstuvwxyz\r\n"
                       "sQuoted=\"a b\"\r\n"
                       "sDecimal=;\r\n");
        win16::setProfilePath(ini);
    }
    void TearDown() override { win16::setProfilePath(std::nullopt); }

    // size below 64: the byte behind the buffer must stay untouched.
    std::string get(const char* section, const char* key, const char* fallback, int size = 16, int* count = nullptr)
    {
        char buffer[64];
        // The known fill makes a write past the given size visible in the byte checked below.
        std::memset(buffer, 'Z', sizeof buffer);
        const int n = GetProfileString(section, key, fallback, buffer, static_cast<INT>(size));
        EXPECT_EQ(buffer[size], 'Z') << "written past the buffer";
        if (count) *count = n;
        // Built from the returned count and not up to the terminator, so a wrong count shows in
        // the compared text too.
        return std::string(buffer, static_cast<size_t>(n));
    }

    TempFolder folder;
    fs::path ini;
};

TEST_F(Profile, LooksUpKeys)
{
    int n = -1;
    EXPECT_EQ(get("intl", "sDecimal", ".", 16, &n), ",");  // first entry wins
    EXPECT_EQ(n, 1);
    EXPECT_EQ(get("INTL", "SDECIMAL", "."), ",");
    EXPECT_EQ(get("intl", "sMissing", "dflt"), "dflt");
    EXPECT_EQ(get("nosection", "sDecimal", "."), ".");
    // A key that is present but empty gives the empty text; the fallback is for a missing key or
    // section.
    EXPECT_EQ(get("windows", "load", "x", 16, &n), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(get("intl", "sQuoted", ""), "a b");
    // A null fallback counts as an empty one, while a null key or section counts as not found and
    // gives the fallback.
    EXPECT_EQ(get("intl", "sMissing", nullptr, 16, &n), "");
    EXPECT_EQ(n, 0);
    EXPECT_EQ(get("intl", nullptr, "dflt"), "dflt");
    EXPECT_EQ(get(nullptr, "sDecimal", "dflt"), "dflt");
}

TEST_F(Profile, CutToBuffer)
{
    int n = -1;
    // The size includes the terminator, so 8 leaves room for 7 characters. The fallback is cut in
    // the same way: size 4 gives "012".
    EXPECT_EQ(get("intl", "sLongText", "", 8, &n), "abcdefg");
    EXPECT_EQ(n, 7);
    EXPECT_EQ(get("intl", "sMissing", "0123456789", 4, &n), "012");
    EXPECT_EQ(n, 3);
    // Size 1 has room for the terminator alone. With size 0, further down, not even that is
    // written.
    EXPECT_EQ(get("intl", "sDecimal", ".", 1, &n), "");
    EXPECT_EQ(n, 0);
    char untouched = 'Z';
    EXPECT_EQ(GetProfileString("intl", "sDecimal", ".", &untouched, 0), 0);
    EXPECT_EQ(untouched, 'Z');
}

TEST_F(Profile, ReadsTheFileEachCallAndMissingFileGivesDefault)
{
    EXPECT_EQ(get("intl", "sDecimal", "."), ",");
    // The new value must appear without setProfilePath being called again, so the text may not be
    // kept between calls.
    writeText(ini, "[intl]\nsDecimal=:\n");
    EXPECT_EQ(get("intl", "sDecimal", "."), ":");
    fs::remove(ini);
    EXPECT_EQ(get("intl", "sDecimal", "."), ".");

    // No profile at all: neither a set path nor $FX_WIN_INI.
    writeText(ini, "[intl]\nsDecimal=,\n");
    const char* saved = std::getenv("FX_WIN_INI");
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    // The file stays on disk, so the "." expected next shows that it is found only through a set
    // path or the variable.
    win16::setProfilePath(std::nullopt);
    ::unsetenv("FX_WIN_INI");
    EXPECT_EQ(get("intl", "sDecimal", "."), ".");
    ::setenv("FX_WIN_INI", ini.c_str(), 1);
    // The variable takes effect without any further call, so it has to be looked up anew after
    // having been unset.
    EXPECT_EQ(get("intl", "sDecimal", "."), ",");
    if (previous)
        ::setenv("FX_WIN_INI", previous->c_str(), 1);
    else
        ::unsetenv("FX_WIN_INI");
}

TEST(Clock, FixedThenReal)
{
    win16::fixClock(123456);
    // Asked twice, because a fixed clock must stand still and not run on from the given value.
    EXPECT_EQ(Win16Time(), 123456);
    EXPECT_EQ(Win16Time(), 123456);
    win16::fixClock(-5);
    EXPECT_EQ(Win16Time(), -5);

    win16::fixClock(std::nullopt);
    // The second may change between two calls, so the real time is held between a reading before
    // and one after instead of being compared for equality.
    const auto before = static_cast<LONG>(std::time(nullptr));
    const LONG now = Win16Time();
    const auto after = static_cast<LONG>(std::time(nullptr));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

}  // namespace
