// Reading Debug.conf and QVLLD.conf: bad lines and values fall back to the defaults.
#include <gtest/gtest.h>

#include "build_settings.h"
#include "driver/support/debug_config.h"
#include "driver/support/debug_log.h"
#include "temp_folder.h"

namespace {

struct DebugConfCase {
    const char* name;
    std::string text;
    DWORD dwLevel;
    DWORD dwBuffered;
    std::string savePath;
};

void PrintTo(const DebugConfCase& c, std::ostream* os) { *os << c.name; }

class DebugConfLines : public ::testing::TestWithParam<DebugConfCase> {};

const std::string kDefaultSave = "/default/";

} // namespace

TEST_P(DebugConfLines, GiveTheValueOrTheDefault)
{
    TempFolder temp;
    const DebugConfCase& c = GetParam();
    WriteTextFile(temp.path("Debug.conf"), c.text);
    DebugConfig config{0, 1, kDefaultSave};
    ReadDebugConf(temp.path("Debug.conf"), &config);
    EXPECT_EQ(config.dwDebugLevel, c.dwLevel);
    EXPECT_EQ(config.dwBufferedLog, c.dwBuffered);
    EXPECT_EQ(config.savePath, c.savePath);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DebugConfLines,
    ::testing::Values(
        DebugConfCase{"Empty", "", 0, 1, kDefaultSave},
        DebugConfCase{"AllKeys", "DebugLevel 3\nBufferedLog 0\nSavePath /var/tmp/x/\n", 3, 0, "/var/tmp/x/"},
        DebugConfCase{"SlashAppended", "SavePath /var/tmp/x\n", 0, 1, "/var/tmp/x/"},
        DebugConfCase{"BlanksTabsAndCrLf", "\t DebugLevel\t7  \r\n\n   \nLLDScanRealRaw 1\n", 7, 1, kDefaultSave},
        DebugConfCase{"KeysAreCaseSensitive", "debuglevel 3\nDEBUGLEVEL 4\n", 0, 1, kDefaultSave},
        DebugConfCase{"KeyWithoutValueDoesNotEatNextLine", "DebugLevel\nBufferedLog 0\n", 0, 0, kDefaultSave},
        DebugConfCase{"NotDecimal", "DebugLevel 12abc\nBufferedLog 0x1\n", 0, 1, kDefaultSave},
        DebugConfCase{"Negative", "DebugLevel -1\n", 0, 1, kDefaultSave},
        DebugConfCase{"Largest", "DebugLevel 4294967295\n", 4294967295u, 1, kDefaultSave},
        DebugConfCase{"BeyondThirtyTwoBits", "DebugLevel 4294967296\n", 0, 1, kDefaultSave},
        DebugConfCase{"NoFinalNewline", "DebugLevel 9", 9, 1, kDefaultSave},
        DebugConfCase{"OverlongLineIsCut", "DebugLevel 5 " + std::string(5000, 'x') + "\nBufferedLog 0\n", 5, 0,
                      kDefaultSave},
        // 245 characters plus '/' plus "QVDrv.txt" is 255: still fits.
        DebugConfCase{"SavePathJustFits", "SavePath /" + std::string(244, 'a') + "\n", 0, 1,
                      "/" + std::string(244, 'a') + "/"},
        DebugConfCase{"SavePathTooLong", "SavePath /" + std::string(245, 'a') + "\n", 0, 1, kDefaultSave},
        DebugConfCase{"WordOverMaximumIsCutThenRefused", "SavePath /" + std::string(400, 'a') + "\nDebugLevel 2\n",
                      2, 1, kDefaultSave}),
    [](const ::testing::TestParamInfo<DebugConfCase>& info) { return info.param.name; });

TEST(DebugConf, MissingFileLeavesDefaults)
{
    DebugConfig config{4, 1, kDefaultSave};
    ReadDebugConf("/nonexistent-folder/Debug.conf", &config);
    EXPECT_EQ(config.dwDebugLevel, 4u);
    EXPECT_EQ(config.savePath, kDefaultSave);
}

TEST(DriverConf, FirstFolderThatHoldsTheFileWins)
{
    TempFolder temp;
    DebugFolders folders{temp.MakeFolder("drvlog"), temp.MakeFolder("etc"), temp.MakeFolder("local")};
    struct Case {
        const char* first;  // null: no file
        const char* second;
        DWORD dwReset;
        DWORD dwTimeout;
    } cases[] = {
        {nullptr, nullptr, 0, 0},
        {"ResetUSB 1\nResetUSBTimeout 500000\n", "ResetUSB 2\n", 1, 500000},
        {nullptr, "ResetUSB 2\nResetUSBTimeout 7\n", 2, 7},
        {"ResetUSB yes\nResetUSBTimeout -5\n", "ResetUSB 2\n", 0, 0}, // bad values in the file that opened
    };
    for (const Case& c : cases) {
        unlink((folders.confFirst + "QVLLD.conf").c_str());
        unlink((folders.confSecond + "QVLLD.conf").c_str());
        if (c.first) WriteTextFile(folders.confFirst + "QVLLD.conf", c.first);
        if (c.second) WriteTextFile(folders.confSecond + "QVLLD.conf", c.second);
        DWORD dwReset = 0, dwTimeout = 0;
        ReadDriverConf(folders, &dwReset, &dwTimeout);
        EXPECT_EQ(dwReset, c.dwReset) << (c.first ? c.first : "(none)");
        EXPECT_EQ(dwTimeout, c.dwTimeout) << (c.first ? c.first : "(none)");
    }
}

// The wait after a USB reset is bounded whatever the file says; the cap is logged.
TEST(DriverConf, ResetWaitIsCappedWithALogLine)
{
    TempFolder temp;
    DebugFolders folders{temp.MakeFolder("drvlog"), temp.MakeFolder("etc"), temp.MakeFolder("local")};
    WriteTextFile(folders.drvLog + "Debug.conf", "DebugLevel 1\nBufferedLog 0\n");
    SetDebugFoldersForTesting(folders);
    const struct {
        const char* value;
        DWORD dwWait;
        bool blLogged;
    } cases[] = {
        {"0", 0, false},
        {"10000000", kResetUSBTimeoutMaxUs, false},
        {"10000001", kResetUSBTimeoutMaxUs, true},
        {"4294967295", kResetUSBTimeoutMaxUs, true},
    };
    for (const auto& c : cases) {
        WriteTextFile(folders.confFirst + "QVLLD.conf", std::string("ResetUSB 1\nResetUSBTimeout ") + c.value + "\n");
        unlink((folders.drvLog + "QVDrv.txt").c_str());
        InitializeDbg(nullptr);
        EXPECT_EQ(dwResetUSB, 1u) << c.value;
        EXPECT_EQ(dwResetUSBTimeout, c.dwWait) << c.value;
        TerminateDbg();
        const std::string log = ReadTextFile(folders.drvLog + "QVDrv.txt");
        EXPECT_EQ(log.find(std::string("ResetUSBTimeout ") + c.value) != std::string::npos, c.blLogged) << log;
    }
    gdwDebugLevel = 0;
    szLogFile[0] = '\0';
    ResetDebugFolders();
}

// A line is cut by the bytes read, not by strlen: a NUL early in an over-long line must
// not turn the line's tail into a line of its own.
TEST(DriverConf, OverlongLineWithANulStaysOneLine)
{
    TempFolder temp;
    DebugFolders folders{temp.MakeFolder("drvlog"), temp.MakeFolder("etc"), temp.MakeFolder("local")};
    for (size_t nulAt : {size_t(0), size_t(5), size_t(1021), size_t(1022)}) {
        // The tail starts right after the 1,023 bytes the reader keeps of a line.
        std::string line(1023, 'x');
        line[nulAt] = '\0';
        line += " ResetUSB 7";
        WriteTextFile(folders.confFirst + "QVLLD.conf", line + "\nResetUSBTimeout 9\n");
        DWORD dwReset = 0, dwTimeout = 0;
        ReadDriverConf(folders, &dwReset, &dwTimeout);
        EXPECT_EQ(dwReset, 0u) << "NUL at " << nulAt;
        EXPECT_EQ(dwTimeout, 9u) << "NUL at " << nulAt;
    }
}

// QVLLD.conf is looked up in the system folder ("/etc/sane.d/") before the local one.
TEST(DebugFolderSettings, ShippedSearchOrderIsSystemThenLocal)
{
    ResetDebugFolders();
    EXPECT_EQ(GetDebugFolders().drvLog, PELVOX_DRVLOG_DIR);
    EXPECT_EQ(GetDebugFolders().confFirst, PELVOX_CONF_DIR_2);
    EXPECT_EQ(GetDebugFolders().confSecond, PELVOX_CONF_DIR_1);
}
