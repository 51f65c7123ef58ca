// The backend with the real driver and image library of the build tree, opening scanners
// of the emulated USB bus through the SANE entry points.
#pragma once

#include <gtest/gtest.h>

#include <sane/sane.h>

#include <cstddef>
#include <string>
#include <vector>

class EmulatedBackend : public testing::Test {
protected:
    // A program built with HELD_LIBRARIES (their files, quoted and separated by commas)
    // keeps them loaded from its first suite on, so that a job costs its open and pages
    // rather than a load of the sanitized libraries (the backend lets them go at each close).
    static void SetUpTestSuite();

    void SetUp() override;
    void TearDown() override;

    // Puts the devices of the profile on the bus and opens the listed scanner at `index`
    // (the first by default); handle_ stays null when the open fails.
    SANE_Status OpenListed(const std::string& profile, size_t index);
    SANE_Status OpenFirst(const std::string& profile) { return OpenListed(profile, 0); }

    // Reads the started page to its end; the status the reading ended with.
    SANE_Status ReadPage(std::vector<SANE_Byte>* page);
    // Starts a page, reads it to its end and checks it holds the lines the parameters
    // promised; the parameters.
    SANE_Parameters ScanWholePage();

    void SetString(int option, const char* text);
    void SetWord(int option, SANE_Word value);

    SANE_Handle handle_ = nullptr;

private:
    const char* savedFolders_[2] = {};
};
