// The debug log: where its file lies in the drives folder, how lines are
// added, cut and closed, and how the end of an activation closes it.
#include "framework/util/debug_log.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"
#include "platform/win16/host_api.h"
#include "tests/framework/util/temp_folder.h"
#include "tests/host/core/recording_host.h"

// The framework's activation code names the effect's dialog procedure; this
// test opens no panel.
BOOL DlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

namespace fx::testing {
namespace {

namespace fs = std::filesystem;

const std::string kClosed = "---------- CLOSED ----------\r\n";

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win16::setDriveRoot(drives.path());
        hDebugLog = 0;
    }
    void TearDown() override
    {
        FxEndPanel();
        win16::setDriveRoot({});
    }

    fs::path logPath() const { return drives.path() / "c" / "DLLDEBUG.TXT"; }
    std::string logText() const { return ReadWholeFile(logPath()); }

    TempFolder drives;
};

TEST_F(DebugLogTest, FirstLineCreatesTheFileInTheCurrentDrivesRootEmptiedAndLaterLinesAppend)
{
    fs::create_directories(drives.path() / "c");
    WriteWholeFile(logPath(), "an earlier run's lines\r\n");

    DebugLog("first %d", 1);
    EXPECT_NE(hDebugLog, 0);
    EXPECT_EQ(logText(), "first 1\r\n");
    DebugLog("second %s %ld %u", "x", (LONG)70000, (UINT)65535);
    DebugLog("");
    DebugLog("third %x", 0xBEEF);
    EXPECT_EQ(logText(), "first 1\r\nsecond x 70000 65535\r\n\r\nthird beef\r\n");
    // Only drive C's root holds a file.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(drives.path()), {}), 2);
}

TEST_F(DebugLogTest, FirstLineMakesTheDriveFolderWhenItIsMissing)
{
    ASSERT_FALSE(fs::exists(drives.path() / "c"));
    DebugLog("made %d", -7);
    EXPECT_EQ(logText(), "made -7\r\n");
}

TEST_F(DebugLogTest, ClosingCallWithNoLogDoesNothing)
{
    DebugLog(nullptr);
    EXPECT_EQ(hDebugLog, 0);
    EXPECT_FALSE(fs::exists(logPath()));
}

TEST_F(DebugLogTest, ClosingCallWritesTheMarkerAndTheNextLineGoesAfterIt)
{
    DebugLog("before");
    char ch;
    // Created for reading and writing: a read at the end gives 0 bytes.
    EXPECT_EQ(_lread(hDebugLog, &ch, 1), 0u);
    DebugLog(nullptr);
    EXPECT_NE(hDebugLog, 0);
    EXPECT_EQ(logText(), "before\r\n" + kClosed);
    // Reopened for writing only (the handle number may be the same one).
    EXPECT_EQ(_lread(hDebugLog, &ch, 1), (UINT)HFILE_ERROR);

    DebugLog("after %d", 2);
    DebugLog(nullptr);
    DebugLog("last");
    EXPECT_EQ(logText(), "before\r\n" + kClosed + "after 2\r\n" + kClosed + "last\r\n");
}

TEST_F(DebugLogTest, ReopeningThatFailsLeavesTheLogClosedAndSilent)
{
    DebugLog("kept");
    // c:'s file is replaced by a folder while the log is open: the marker goes
    // to the removed file, and neither reopening nor creating can succeed.
    fs::remove(logPath());
    fs::create_directory(logPath());
    DebugLog(nullptr);
    EXPECT_EQ(hDebugLog, 0);
    DebugLog("lost");
    EXPECT_EQ(hDebugLog, 0);

    fs::remove(logPath());
    DebugLog("fresh");
    EXPECT_NE(hDebugLog, 0);
    EXPECT_EQ(logText(), "fresh\r\n");
}

TEST_F(DebugLogTest, LongLinesAreCutTo253CharactersBeforeTheLineEnd)
{
    const std::string k1000(1000, 'a');
    struct {
        const char* pszWhat;
        size_t cchFormatted;
        size_t cchWant;
    } aCases[] = {
        {"empty", 0, 0},          {"252", 252, 252},        {"253", 253, 253},
        {"254 is cut", 254, 253}, {"300 is cut", 300, 253}, {"1000 is cut", 1000, 253},
    };
    for (const auto& c : aCases) {
        const std::string strArgument(c.cchFormatted, 'a');
        DebugLog("%s", strArgument.c_str());
        EXPECT_EQ(logText(), std::string(c.cchWant, 'a') + "\r\n") << c.pszWhat;
        FxEndPanel();
    }
    // Beyond wvsprintf's own limit of 1023 characters.
    DebugLog("%s%s|", k1000.c_str(), k1000.c_str());
    EXPECT_EQ(logText(), std::string(253, 'a') + "\r\n");
}

TEST_F(DebugLogTest, EndOfActivationClosesTheLogAndTheNextFirstLineEmptiesIt)
{
    // _FXEND with no log open creates nothing.
    EXPECT_EQ(_FXEND(nullptr), 1);
    EXPECT_FALSE(fs::exists(logPath()));

    DebugLog("activation %d", 1);
    const HFILE hOpen = hDebugLog;
    ASSERT_GT(hOpen, 0);
    EXPECT_EQ(_FXEND(nullptr), 1);
    EXPECT_EQ(hDebugLog, 0);
    // The handle is closed, not just forgotten.
    EXPECT_EQ(_lwrite(hOpen, "x", 1), (UINT)HFILE_ERROR);
    EXPECT_EQ(logText(), "activation 1\r\n");

    DebugLog("activation %d", 2);
    EXPECT_EQ(logText(), "activation 2\r\n");
    // The same after a closing call: _FXEND closes the reopened file.
    DebugLog(nullptr);
    EXPECT_EQ(_FXEND(nullptr), 1);
    DebugLog("activation %d", 3);
    EXPECT_EQ(logText(), "activation 3\r\n");
}

TEST_F(DebugLogTest, CacheStatisticsLineCountsTheReadsAndTheMisses)
{
    RecordingHost host(Image(10, 4, PixelFormat::Rgb));
    FxContext record = host.startRecord(0, Region{0, 0, 9, 3});
    lpActiveContext = &record;
    record.lpfnSelectImage(record.dwSourceImage);
    SourceCacheInit(record.nBytesPerPixel, 0, 0, 9, 3, record.rgbBackground);
    BYTE abRgb[3];
    // 500 on the top row, held from the start; a miss to row 1 and 300 there;
    // a miss to row 2 and 199 there; a miss below the region.
    for (int i = 0; i < 500; ++i) Cache_Get_RGB((INT)(i % 10), 0, abRgb);
    for (int i = 0; i < 300; ++i) Cache_Get_RGB((INT)(i % 10), 1, abRgb);
    for (int i = 0; i < 199; ++i) Cache_Get_RGB((INT)(i % 10), 2, abRgb);
    Cache_Get_RGB(0, 7, abRgb);
    lpActiveContext = nullptr;

    DebugLogCacheStats();
    EXPECT_EQ(logText(), "Cache_Get_RGB  Calls: 1000  Misses: 3\r\n");

    // Counts past 2^31 are shown unsigned.
    dwCacheCalls = 0x80000000u;
    dwCacheMisses = 0xFFFFFFFFu;
    DebugLogCacheStats();
    EXPECT_EQ(logText(), "Cache_Get_RGB  Calls: 1000  Misses: 3\r\n"
                         "Cache_Get_RGB  Calls: 2147483648  Misses: 4294967295\r\n");
}

// The log names only the two fixed DOS paths, but the file system below the
// drives folder is outside input: a link there must not take the log out.
TEST_F(DebugLogTest, ALogFileThatWouldLeaveTheDrivesFolderIsRefused)
{
    TempFolder outside;
    WriteWholeFile(outside.path() / "victim.txt", "keep");
    fs::create_directories(drives.path() / "c");
    fs::create_symlink(outside.path() / "victim.txt", logPath());

    DebugLog("never %d", 1);
    EXPECT_EQ(hDebugLog, 0);
    EXPECT_EQ(ReadWholeFile(outside.path() / "victim.txt"), "keep");

    // The drive folder itself leading elsewhere.
    fs::remove(logPath());
    fs::remove(drives.path() / "c");
    fs::create_directory_symlink(outside.path(), drives.path() / "c");
    DebugLog("never %d", 2);
    EXPECT_EQ(hDebugLog, 0);
    EXPECT_FALSE(fs::exists(outside.path() / "DLLDEBUG.TXT"));
}

}  // namespace
}  // namespace fx::testing
