// The device reset, which only the older build exports, through that build against the
// emulated older scanner; the reference build must not export it.
#include <dlfcn.h>

#include "tests/driver/pipeline/delivery/caller_session.h"

namespace {

using delivery::CallerSession;
using delivery::kCallerId;
using delivery::SessionCall;
namespace emu = pelvox::emulator_control;

TEST(EmulatedReset, ResetSetsTheDeviceUpAgainAndSendsTheReset)
{
    CallerSession session;
    ASSERT_TRUE(session.Open("device pid=0x0A02 serial=RST older=1\n"));
    emu::ClearLog();
    ASSERT_EQ(QV(QVResetDevice)(kCallerId, &session.dwHandle), 0);
    const std::string log = emu::Log();
    const size_t inquiry = log.find("cmd=E2");
    const size_t reset = log.find("cmd=FF");
    ASSERT_NE(reset, std::string::npos) << log;
    EXPECT_LT(inquiry, reset) << "the set-up runs before the reset command";
    DWORD dwUnknown = 7;
    EXPECT_EQ(QV(QVResetDevice)(kCallerId, &dwUnknown), -2019);
    session.Close();
}

TEST(EmulatedReset, TheReferenceBuildKeepsTheResetToItself)
{
    void* pReference = dlopen(QVLLD_REFERENCE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pReference, nullptr) << dlerror();
    EXPECT_EQ(dlsym(pReference, "QVResetDevice"), nullptr);
    dlclose(pReference);
}

}  // namespace
