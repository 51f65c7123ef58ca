// The scenario and the log file named by the environment, which the emulator reads when the
// bus is first used: each scenario runs in a child of its own, which sets the environment
// before its first libusb call.
#include <gtest/gtest.h>

#include <libusb-1.0/libusb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

struct Scenario {
    const char* name;
    const char* profile;  // the text of the profile file, or null for none named
    bool readable;        // the named file exists
    int devices;          // the devices on the bus
};

const Scenario kScenarios[] = {
    {"ProfileFile", "# Two scanners of the reference build told apart by serial number.\n"
                    "device serial=ENV-1\ndevice serial=ENV-2\nsheets count=1\n",
     true, 2},
    {"DefaultScenario", nullptr, true, 1},
    {"UnreadableProfile", "", false, 0},
};

void PrintTo(const Scenario& s, std::ostream* out) { *out << s.name; }

std::string Text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the bus shows under the environment already set; "" when it is as the scenario says.
std::string BusMismatch(const Scenario& s, const std::string& log)
{
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != 0) return "libusb_init fails";
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    std::string why;
    if (n != s.devices) why = std::to_string(n) + " devices for " + std::to_string(s.devices);
    libusb_device_descriptor d{};
    if (why.empty() && !s.profile && libusb_get_device_descriptor(list[0], &d) == 0 &&
        (d.idVendor != 0xFE11 || d.idProduct != 0x0A01))
        why = "the default scenario's scanner is not the reference build";
    libusb_device_handle* h = nullptr;
    if (why.empty() && n > 0 && libusb_open(list[0], &h) != 0) why = "the first device does not open";
    if (h) libusb_close(h);
    libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    if (why.empty() && n > 0 && Text(log).find(" usb-open\n") == std::string::npos)
        why = "the log holds no open: " + Text(log);
    return why;
}

class EmulatorEnvironment : public testing::TestWithParam<Scenario> {};

TEST_P(EmulatorEnvironment, ScenarioAndLogComeFromTheEnvironment)
{
    const Scenario& s = GetParam();
    const std::string base = testing::TempDir() + "emulator_environment_" + std::to_string(getpid()) + "_" + s.name;
    const std::string profile = base + ".profile", log = base + ".log";
    std::remove(log.c_str());
    if (s.readable && s.profile) std::ofstream(profile) << s.profile;
    EXPECT_EXIT(
        {
            if (s.profile) setenv("PELVOX_EMULATOR_PROFILE", profile.c_str(), 1);
            else unsetenv("PELVOX_EMULATOR_PROFILE");
            setenv("PELVOX_EMULATOR_LOG", log.c_str(), 1);
            const std::string why = BusMismatch(s, log);
            std::fprintf(stderr, "%s", why.c_str());
            std::exit(why.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    std::remove(profile.c_str());
    std::remove(log.c_str());
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EmulatorEnvironment, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

}  // namespace
