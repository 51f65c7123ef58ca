// The three status tables, the interface switch and the status names.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// Checks how numeric codes from three sources become SANE statuses. The first tests call each
// mapping function directly with pairs of code and expected status; the later ones go through
// GetSaneStatus and ScanRequestStatus, which choose the mapping by error type and by the interface
// in use. That choice hangs on two program-wide globals, g_bNewQvApi and g_OlderApi, so those
// tests share a fixture that resets both. Stub functions put into g_OlderApi answer when the older
// interface is asked for its last status.
struct CodeCase {
    int64_t code;
    SANE_Status status;
};

// Uses EXPECT, not ASSERT, so one wrong row does not hide the rows after it. The code is added to
// the message because every row fails at the same source line.
void ExpectTable(SANE_Status (*map)(int64_t), std::initializer_list<CodeCase> cases)
{
    for (const CodeCase& c : cases)
        EXPECT_EQ(map(c.code), c.status) << "code " << c.code;
}

// The sign counts here: -2013 is a jam, while 2013 falls to the I/O error.
TEST(StatusMapping, QvApiTable)
{
    ExpectTable(QvApiCodeToSane,
                {{0, SANE_STATUS_GOOD},          {-2000, SANE_STATUS_DEVICE_BUSY},
                 {-2001, SANE_STATUS_DEVICE_BUSY}, {-2009, SANE_STATUS_DEVICE_BUSY},
                 {-2006, SANE_STATUS_NO_MEM},    {-2010, SANE_STATUS_CANCELLED},
                 {-2013, SANE_STATUS_JAMMED},    {-2025, SANE_STATUS_JAMMED},
                 {-3101, SANE_STATUS_JAMMED},    {-2014, SANE_STATUS_COVER_OPEN},
                 {-2026, SANE_STATUS_COVER_OPEN}, {-2015, SANE_STATUS_NO_DOCS},
                 {-2019, SANE_STATUS_INVAL},     {-2046, SANE_STATUS_INVAL},
                 {-2005, SANE_STATUS_IO_ERROR},
                 // Feeder faults: next page not fed, pick-up roller, staple, skew.
                 {-3211, SANE_STATUS_JAMMED},    {-3208, SANE_STATUS_JAMMED},
                 {-2044, SANE_STATUS_JAMMED},    {-2033, SANE_STATUS_JAMMED},
                 {-2999, SANE_STATUS_IO_ERROR},  {2013, SANE_STATUS_IO_ERROR},
                 {-2022, SANE_STATUS_IO_ERROR}});
}

// Codes are positive here, yet -2000 still means busy while -2001 and -2013 are I/O errors. The
// jam codes 3301 and 3399 sit next to 3300, which is not one, so a range test must start above
// 3300.
TEST(StatusMapping, OlderApiTable)
{
    ExpectTable(OlderApiCodeToSane,
                {{0, SANE_STATUS_GOOD},         {129, SANE_STATUS_INVAL},
                 {2019, SANE_STATUS_INVAL},     {2005, SANE_STATUS_IO_ERROR},
                 {2000, SANE_STATUS_DEVICE_BUSY},
                 {2001, SANE_STATUS_DEVICE_BUSY}, {2002, SANE_STATUS_DEVICE_BUSY},
                 {2009, SANE_STATUS_DEVICE_BUSY}, {-2000, SANE_STATUS_DEVICE_BUSY},
                 {2006, SANE_STATUS_NO_MEM},    {2010, SANE_STATUS_CANCELLED},
                 {2013, SANE_STATUS_JAMMED},    {2029, SANE_STATUS_JAMMED},
                 {3101, SANE_STATUS_JAMMED},    {3205, SANE_STATUS_JAMMED},
                 {3206, SANE_STATUS_JAMMED},    {3207, SANE_STATUS_JAMMED},
                 {3301, SANE_STATUS_JAMMED},    {3399, SANE_STATUS_JAMMED},
                 {3300, SANE_STATUS_IO_ERROR},  {2014, SANE_STATUS_COVER_OPEN},
                 {2028, SANE_STATUS_COVER_OPEN}, {2015, SANE_STATUS_NO_DOCS},
                 {-2013, SANE_STATUS_IO_ERROR}, {-2001, SANE_STATUS_IO_ERROR}});
}

// The cancel codes are not one unbroken range: -4001, between -4000 and -4002, means no memory.
TEST(StatusMapping, ImageLibraryTable)
{
    ExpectTable(ImageLibCodeToSane,
                {{0, SANE_STATUS_GOOD},        {-4000, SANE_STATUS_CANCELLED},
                 {-4002, SANE_STATUS_CANCELLED}, {-4003, SANE_STATUS_CANCELLED},
                 {-4004, SANE_STATUS_CANCELLED}, {-4005, SANE_STATUS_CANCELLED},
                 {-4001, SANE_STATUS_NO_MEM},  {-1012, SANE_STATUS_NO_MEM},
                 {-1006, SANE_STATUS_UNSUPPORTED}, {-1008, SANE_STATUS_UNSUPPORTED},
                 {-1014, SANE_STATUS_UNSUPPORTED}, {-1007, SANE_STATUS_INVAL},
                 {-1013, SANE_STATUS_INVAL},   {-1003, SANE_STATUS_NO_DOCS},
                 {-4007, SANE_STATUS_IO_ERROR}, {-1018, SANE_STATUS_IO_ERROR}});
}

// The older interface is asked for its last status; this stands in for the driver.
int LastStatusJammed(int, long* code)
{
    *code = 2013;
    // The code travels through the pointer; this return value is not what gets mapped.
    return 1;
}

int LastStatusRefused(int, long* code)
{
    *code = 2005;
    return 1;
}

class BoundInterface : public testing::Test {
protected:
    // Runs after a failed check too, so neither a stub pointer nor the interface switch reaches
    // the next test in this process.
    void TearDown() override
    {
        g_bNewQvApi = 0;
        g_OlderApi = OlderApiTable{};
    }
};

TEST_F(BoundInterface, DriverCodesFollowTheBoundInterface)
{
    // One code and one error type, read twice: only the switch changes, and 2013 goes from an I/O
    // error to a jam.
    int64_t code = 2013;
    g_bNewQvApi = 1;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_NEWAPI, &code), SANE_STATUS_IO_ERROR);
    g_bNewQvApi = 0;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_NEWAPI, &code), SANE_STATUS_JAMMED);
}

TEST_F(BoundInterface, OlderInterfaceStatusIsFetchedAndWrittenBack)
{
    g_bNewQvApi = 0;
    g_OlderApi.GetLastStatusCode = LastStatusJammed;
    // Starts at 0, which would map to good, so the 2013 seen afterwards can only have come from
    // the stub.
    int64_t code = 0;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_API, &code), SANE_STATUS_JAMMED);
    EXPECT_EQ(code, 2013);
    // With a null pointer the status is still fetched and mapped; there is just nowhere to write
    // the code.
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_API, nullptr), SANE_STATUS_JAMMED);
}

// Only a refused scan request is the caller's invalid argument; the same code from any
// other call is the device's or the writer's fault.
TEST_F(BoundInterface, RefusedScanRequestIsAnInvalidArgument)
{
    g_bNewQvApi = 1;
    int64_t refused = -2005, jam = -2013;
    EXPECT_EQ(ScanRequestStatus(ERR_TYPE_NEWAPI, &refused), SANE_STATUS_INVAL);
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_NEWAPI, &refused), SANE_STATUS_IO_ERROR);
    // Other codes keep their usual mapping in a scan request.
    EXPECT_EQ(ScanRequestStatus(ERR_TYPE_NEWAPI, &jam), SANE_STATUS_JAMMED);

    g_bNewQvApi = 0;
    g_OlderApi.GetLastStatusCode = LastStatusRefused;
    // The exception must be applied to the fetched code: 0 goes in, the stub supplies 2005, and
    // the request becomes an invalid argument.
    int64_t code = 0;
    EXPECT_EQ(ScanRequestStatus(ERR_TYPE_API, &code), SANE_STATUS_INVAL);
    EXPECT_EQ(code, 2005);
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_API, &code), SANE_STATUS_IO_ERROR);
}

TEST_F(BoundInterface, DriverFailureIsLoggedWithTheDriversText)
{
    g_bNewQvApi = 1;
    // The debug level is global, so it is saved, raised to 1 for the message to appear, and put
    // back before the log is checked.
    const int level = sanei_debug_pelvox_adv;
    sanei_debug_pelvox_adv = 1;
    testing::internal::CaptureStderr();
    int64_t staple = -2044, misfeed = -3211;
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_NEWAPI, &staple), SANE_STATUS_JAMMED);
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_NEWAPI, &misfeed), SANE_STATUS_JAMMED);
    const std::string log = testing::internal::GetCapturedStderr();
    sanei_debug_pelvox_adv = level;
    EXPECT_NE(log.find("driver status -2044 (Staple detected): SANE_STATUS_JAMMED"),
              std::string::npos)
        << log;
    // The driver has no text for this code.
    EXPECT_NE(log.find("driver status -3211: SANE_STATUS_JAMMED"), std::string::npos) << log;
}

TEST_F(BoundInterface, NoCodeAndUnknownSource)
{
    // For this source a null pointer means there is no code to report, unlike ERR_TYPE_API above,
    // where it still leads to a fetch.
    EXPECT_EQ(GetSaneStatus(ERR_TYPE_VELTRO, nullptr), SANE_STATUS_GOOD);
    int64_t code = 0;
    // Code 0 is good in all three tables, so the error here comes from the unknown source 7 alone.
    EXPECT_EQ(GetSaneStatus(7, &code), SANE_STATUS_IO_ERROR);
}

TEST(StatusNames, KnownAndUnknown)
{
    EXPECT_STREQ(get_error_string(SANE_STATUS_GOOD), "SANE_STATUS_GOOD");
    EXPECT_STREQ(get_error_string(SANE_STATUS_JAMMED), "SANE_STATUS_JAMMED");
    EXPECT_STREQ(get_error_string(SANE_STATUS_ACCESS_DENIED), "SANE_STATUS_ACCESS_DENIED");
    // 12 lies just past SANE_STATUS_ACCESS_DENIED, the last standard status, and -1 just below the
    // first, so both ends of the lookup are tested.
    EXPECT_STREQ(get_error_string(static_cast<SANE_Status>(12)), "SANE_STATUS_UNKNOWN");
    EXPECT_STREQ(get_error_string(static_cast<SANE_Status>(-1)), "SANE_STATUS_UNKNOWN");
}

}  // namespace
