// Points the debug and configuration folders at a scratch folder and tears the log
// down after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/support/debug_config.h"
#include "driver/support/debug_log.h"
#include "temp_folder.h"

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drvLog = temp.MakeFolder("drvlog");
        SetDebugFoldersForTesting({drvLog, temp.path("no-etc/"), temp.path("no-local/")});
    }
    void TearDown() override
    {
        TerminateDbg();
        // Later tests must not write into this test's folder.
        gdwDebugLevel = 0;
        szLogFile[0] = '\0';
        ResetDebugFolders();
    }
    void StartLog(const std::string& debugConf)
    {
        WriteTextFile(drvLog + "Debug.conf", debugConf);
        InitializeDbg(nullptr);
    }
    // Stops the log (so the ring is written out) and splits the file at CR LF.
    std::vector<std::string> StopAndReadLines(const std::string& logFile)
    {
        TerminateDbg();
        std::string text = ReadTextFile(logFile);
        std::vector<std::string> lines;
        size_t start = 0, end;
        while ((end = text.find("\r\n", start)) != std::string::npos) {
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        EXPECT_EQ(start, text.size()) << "text after the last CR LF";
        return lines;
    }

public:
    TempFolder temp;
    std::string drvLog;
};
