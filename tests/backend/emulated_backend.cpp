// The emulated-scanner fixture (see emulated_backend.h).
#include "tests/backend/emulated_backend.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "backend/binding/library_binding.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/emulator/emulator_control.h"

// Brackets each test with the backend's init and exit while the configuration directory and both
// library folders point at the build's own. OpenListed needs that init; it loads a profile, lists
// the devices and leaves the opened scanner in handle_, which the option setters, ScanWholePage
// and ReadPage then work on. TearDown closes whatever handle_ still holds, so a test that closes
// the scanner itself must null handle_ first.
void EmulatedBackend::SetUpTestSuite()
{
#ifdef HELD_LIBRARIES
    static bool held = false;
    if (held) return;
    held = true;
    for (const char* file : {HELD_LIBRARIES}) ASSERT_NE(dlopen(file, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
#endif
}

void EmulatedBackend::SetUp()
{
    ASSERT_TRUE(pelvox::emulator_control::Present()) << "runs with the stand-in libusb";
    setenv("SANE_CONFIG_DIR", MODEL_FILE_DIR, 1);
    savedFolders_[0] = g_LibraryFolders[0];
    savedFolders_[1] = g_LibraryFolders[1];
    g_LibraryFolders[0] = DRIVER_DIR;
    g_LibraryFolders[1] = VELTRO_DIR;
    ASSERT_EQ(sane_pelvox_adv_init(nullptr, nullptr), SANE_STATUS_GOOD);
}

void EmulatedBackend::TearDown()
{
    if (handle_)
        sane_pelvox_adv_close(handle_);
    // The backend exits before the folders and the variable change back, so it sees the same
    // settings from init to exit.
    sane_pelvox_adv_exit();
    g_LibraryFolders[0] = savedFolders_[0];
    g_LibraryFolders[1] = savedFolders_[1];
    unsetenv("SANE_CONFIG_DIR");
}

SANE_Status EmulatedBackend::OpenListed(const std::string& profile, size_t index)
{
    EXPECT_TRUE(pelvox::emulator_control::LoadProfile(profile)) << profile;
    const SANE_Device** list = nullptr;
    EXPECT_EQ(sane_pelvox_adv_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD);
    // A null entry ends the list: with one scanner listed and index 1, list[1] is null, the loop
    // stops and the test gets a failure and SANE_STATUS_INVAL.
    for (size_t i = 0; list && list[i]; ++i)
        if (i == index)
            return sane_pelvox_adv_open(list[i]->name, &handle_);
    ADD_FAILURE() << "no scanner " << index << " listed for " << profile;
    return SANE_STATUS_INVAL;
}

void EmulatedBackend::SetString(int option, const char* text)
{
    // The zeroed buffer takes at most 63 characters, so the text stays terminated; a longer one is
    // cut.
    char value[64] = {};
    std::strncpy(value, text, sizeof value - 1);
    EXPECT_EQ(sane_pelvox_adv_control_option(handle_, option, SANE_ACTION_SET_VALUE, value, nullptr),
              SANE_STATUS_GOOD)
        << option << " " << text;
}

void EmulatedBackend::SetWord(int option, SANE_Word value)
{
    EXPECT_EQ(sane_pelvox_adv_control_option(handle_, option, SANE_ACTION_SET_VALUE, &value, nullptr),
              SANE_STATUS_GOOD)
        << option;
}

SANE_Parameters EmulatedBackend::ScanWholePage()
{
    SANE_Parameters p{};
    EXPECT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(sane_pelvox_adv_get_parameters(handle_, &p), SANE_STATUS_GOOD);
    std::vector<SANE_Byte> page;
    EXPECT_EQ(ReadPage(&page), SANE_STATUS_EOF);
    EXPECT_EQ(page.size(), size_t(p.bytes_per_line) * p.lines);
    return p;
}

SANE_Status EmulatedBackend::ReadPage(std::vector<SANE_Byte>* page)
{
    SANE_Byte buffer[16384];
    // Only SANE_STATUS_GOOD goes on, so an error ends the loop as the end of the page does. Bytes
    // are appended, so a caller passes an empty vector to get one page.
    for (;;) {
        SANE_Int length = 0;
        const SANE_Status st = sane_pelvox_adv_read(handle_, buffer, sizeof buffer, &length);
        if (st != SANE_STATUS_GOOD)
            return st;
        page->insert(page->end(), buffer, buffer + length);
    }
}
