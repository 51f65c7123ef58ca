// Every configuration file and log of the driver and the image library against what an
// administrator's slip can put in its place: a FIFO, a link to an endless device, a
// folder, a file over the bound. Each reader and writer must return (run in a child, so
// a hang fails the case instead of the run) with the outcome of a missing file, and
// tell of the file it passed over where it logs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bounded_child.h"
#include "driver/support/debug_config.h"
#include "driver/support/debug_log.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/debug_conf_reader.h"
#include "imagelib/services/logger.h"
#include "pelvox/config_file.h"
#include "temp_folder.h"

namespace {

enum class ShapeKind { Normal, Missing, Special, Oversized };

struct Shape {
    const char* name;
    ShapeKind kind;
    ConfigFileOutcome outcome;  // what OpenConfigFile says of it
    void (*make)(const std::string& path, const std::string& text);
};

const Shape kShapes[] = {
    {"NormalFile", ShapeKind::Normal, ConfigFileOutcome::Opened,
     [](const std::string& path, const std::string& text) { WriteTextFile(path, text); }},
    {"Missing", ShapeKind::Missing, ConfigFileOutcome::Missing, [](const std::string&, const std::string&) {}},
    {"Fifo", ShapeKind::Special, ConfigFileOutcome::NotRegular,
     [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    {"LinkToDevZero", ShapeKind::Special, ConfigFileOutcome::NotRegular,
     [](const std::string& path, const std::string&) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
    {"LinkToDevUrandom", ShapeKind::Special, ConfigFileOutcome::NotRegular,
     [](const std::string& path, const std::string&) { ASSERT_EQ(symlink("/dev/urandom", path.c_str()), 0); }},
    {"Directory", ShapeKind::Special, ConfigFileOutcome::NotRegular,
     [](const std::string& path, const std::string&) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); }},
    // The settings first, so that a reader ignoring the bound would take them.
    {"OverTheBound", ShapeKind::Oversized, ConfigFileOutcome::TooLarge,
     [](const std::string& path, const std::string& text) {
         WriteTextFile(path, text);
         ASSERT_EQ(truncate(path.c_str(), off_t(kConfigFileMaxBytes) + 1), 0);
     }},
};

struct Reader {
    const char* name;
    const char* place;  // of the file, under the case's folder
    std::string text;   // its settings, as a normal file holds them
    std::function<std::string(const std::string& root)> run;
    std::string used;        // run's outcome when the file is read
    std::string passedOver;  // ... when it is not, as when it is missing
    // Whether the reader's log names the file; null for a reader that logs nothing.
    std::function<bool(const std::string& root)> told;
    bool missingTold = false;
    bool writer = false;  // creates a missing file and is not bounded
};

std::string Text(const char* format, long long a, long long b)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

bool Holds(const std::string& path, const std::string& part)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadTextFile(path).find(part) != std::string::npos;
}

void StartDriverLog(const std::string& root)
{
    WriteTextFile(root + "/drvlog/Debug.conf", "DebugLevel 1\nBufferedLog 0\n");
    SetDebugFoldersForTesting({root + "/drvlog/", root + "/etc/", root + "/local/"});
    InitializeDbg(nullptr);
}

// The image library's log, in root/log at the configuration reader's level.
void StartLibraryLog(const std::string& root)
{
    SetDebugLevel(kLogConfig & kDebugLevelMask);
    SetDebugPath((root + "/log").c_str());
}

const Reader kReaders[] = {
    {"QvlldConf", "etc/QVLLD.conf", "ResetUSB 1\nResetUSBTimeout 7\n",
     [](const std::string& root) {
         // The next folder's file is read when the first is passed over.
         WriteTextFile(root + "/local/QVLLD.conf", "ResetUSB 2\nResetUSBTimeout 5\n");
         StartDriverLog(root);
         std::string outcome = Text("reset %lld wait %lld", dwResetUSB, dwResetUSBTimeout);
         TerminateDbg();
         return outcome;
     },
     "reset 1 wait 7", "reset 2 wait 5",
     [](const std::string& root) { return Holds(root + "/drvlog/QVDrv.txt", root + "/etc/QVLLD.conf"); }},
    {"DriverDebugConf", "drvlog/Debug.conf", "DebugLevel 3\nLLDScanRealRaw 1\n",
     [](const std::string& root) {
         DebugConfig config{0, 1, "/"};
         ReadDebugConf(root + "/drvlog/Debug.conf", &config);
         bool raw = false;
         ReadTrustedConfigPairs(root + "/drvlog/Debug.conf", [&raw](const ConfigPair& pair) {
             raw = raw || pair.key == "LLDScanRealRaw";
         });
         return Text("level %lld raw %lld", config.dwDebugLevel, raw);
     },
     "level 3 raw 1", "level 0 raw 0", nullptr},
    {"VeltroIni", "lib/Veltro.ini", "[Veltro]\nDEBUGLEVEL=4\n",
     [](const std::string& root) {
         OverrideLibraryDirectory((root + "/lib/").c_str());
         StartLibraryLog(root);
         int32_t value = -1, len = 0;
         const int64_t code = ReadIniFile(kVeltroIniName, kVeltroSection, "DEBUGLEVEL", &value, &len, 'i');
         return Text("code %lld value %lld", code, value);
     },
     "code 0 value 4", "code -4005 value -1",
     [](const std::string& root) { return Holds(root + "/log/DebugLog.Log", root + "/lib/Veltro.ini"); }, true},
    {"LibraryDebugConf", "dbgconf/Debug.conf", "DebugLevel 6\n",
     [](const std::string& root) {
         int32_t value = -1;
         const int64_t code =
             ReadDebugConfFrom((root + "/dbgconf/Debug.conf").c_str(), "DebugLevel", &value, kDebugConfDecimal, 0);
         return Text("code %lld value %lld", code, value);
     },
     "code 0 value 6", "code 0 value 0", nullptr},
    {"LibraryLogWriter", "log/DebugLog.Log", "earlier lines\n",
     [](const std::string& root) {
         StartLibraryLog(root);
         MDBG(kLogPlain, "", "", "shape line\n");
         return std::string(Holds(root + "/log/DebugLog.Log", "shape line") ? "written" : "not written");
     },
     "written", "not written", nullptr, false, true},
    {"DriverLogWriter", "drvlog/QVDrv.txt", "earlier lines\n",
     [](const std::string& root) {
         StartDriverLog(root);
         DbgPrintf(1, "shape line");
         TerminateDbg();
         return std::string(Holds(root + "/drvlog/QVDrv.txt", "shape line") ? "written" : "not written");
     },
     "written", "not written", nullptr, false, true},
    {"OpenConfigFile", "any/settings.conf", "key value\n",
     [](const std::string& root) {
         FILE* file = OpenConfigFile(root + "/any/settings.conf", kConfigFileMaxBytes, nullptr, nullptr);
         if (!file) return std::string("no stream");
         std::string text;  // enough to tell the settings from a device's bytes
         for (int c; text.size() < 64 && (c = std::fgetc(file)) != EOF;) text += char(c);
         std::fclose(file);
         return text;
     },
     "key value\n", "no stream", nullptr},
};

// The case's folder, with every folder a reader looks in, private as trusted ones must be.
std::string MakeFolders(const TempFolder& temp)
{
    for (const char* folder : {"etc", "local", "drvlog", "lib", "log", "dbgconf", "any"}) temp.MakeFolder(folder);
    return temp.root;
}

void PrintTo(const Reader& reader, std::ostream* os) { *os << reader.name; }
void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class ConfigFileShapes : public ::testing::TestWithParam<std::tuple<Reader, Shape>> {};

}  // namespace

TEST_P(ConfigFileShapes, ReturnAsForAMissingFileAndSayWhy)
{
    const Reader& reader = std::get<0>(GetParam());
    const Shape& shape = std::get<1>(GetParam());
    TempFolder temp;
    const std::string root = MakeFolders(temp);
    shape.make(root + "/" + reader.place, reader.text);

    const bool used = shape.kind == ShapeKind::Normal || (reader.writer && shape.kind != ShapeKind::Special);
    const BoundedRun run = RunBounded([&] {
        std::string outcome = reader.run(root);
        if (reader.told && reader.told(root)) outcome += " (told)";
        return outcome;
    });
    ASSERT_TRUE(run.returned) << run.text;
    const bool told = reader.told && !used && (shape.kind != ShapeKind::Missing || reader.missingTold);
    EXPECT_EQ(run.text, (used ? reader.used : reader.passedOver) + (told ? " (told)" : ""));
}

INSTANTIATE_TEST_SUITE_P(Readers, ConfigFileShapes,
                         ::testing::Combine(::testing::ValuesIn(kReaders), ::testing::ValuesIn(kShapes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

TEST(ConfigFileShapesOpener, NamesWhatItPassedOver)
{
    for (const Shape& shape : kShapes) {
        TempFolder temp;
        const std::string path = temp.path("settings.conf");
        shape.make(path, "key value\n");
        const BoundedRun run = RunBounded([&] {
            ConfigFileOutcome outcome = ConfigFileOutcome::Failed;
            FILE* file = OpenConfigFile(path, kConfigFileMaxBytes, &outcome, nullptr);
            if (file) std::fclose(file);
            return std::string(ConfigFileOutcomeText(outcome));
        });
        EXPECT_EQ(run.text, ConfigFileOutcomeText(shape.outcome)) << shape.name;
    }
}
