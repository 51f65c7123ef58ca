// The post-imprinter against the emulated scanner: which print settings it takes, what
// reaches the device, head and motor around a job and at QVStopJob, its ability record
// and the reset of its own NVM record.
#include <cstdio>
#include <string>

#include "driver/device/imprinter/imprinter.h"
#include "driver/device/imprinter/imprinter_records.h"
#include "tests/driver/pipeline/jobs/job_harness.h"

using namespace jobs;

namespace {

constexpr DWORD kPixels = 64;
constexpr DWORD kLines = 48;
constexpr char kWithImprinter[] = "device serial=PVXI imprinter=1\nsheets count=1 sides=simplex\n";

class ImprinterJob : public EmulatedJob {
protected:
    // The imprinter lines of the exchange log, in order, joined by "; ".
    static std::string ImprinterLines()
    {
        std::istringstream in(emu::Log());
        std::string line, out;
        while (std::getline(in, line)) {
            const size_t at = line.find("imprinter ");
            if (at != std::string::npos) out += (out.empty() ? "" : "; ") + line.substr(at + 10);
        }
        return out;
    }

    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    long Set(const ImprinterParameter& p, BYTE* pPages = nullptr)
    {
        BYTE counter[64] = {}, dateTime[64] = {};
        return QVSetImprinterParameter(kCallerId, &dwHandle, const_cast<ImprinterParameter*>(&p), counter, nullptr,
                                       dateTime, pPages);
    }

    static ImprinterParameter DateTimeOnly(BYTE bType)
    {
        ImprinterParameter p{};
        p.DateTimeType = bType;
        p.DateTimeElementLength[0] = 4;
        p.dwDateTimeYPosition = 300;
        return p;
    }
};

// Each page byte asks for items and a date-time format; the settings enable items and
// give DateTimeType. A page asking for more than is enabled, or a format the type cannot
// print, is refused and printing stays off.
TEST_F(ImprinterJob, PageSettingsMustFitTheEnabledItemsAndDateTimeType)
{
    Open(kWithImprinter);
    const struct {
        BYTE bType, bPage, blImage, blCounter;
        long lResult;
    } cases[] = {
        {2, 0x28, 0, 0, -2005}, {3, 0x28, 0, 0, 0}, {6, 0x28, 0, 0, 0},  // format 2: types 3, 6
        {1, 0x08, 0, 0, 0},     {2, 0x08, 0, 0, -2005}, {3, 0x08, 0, 0, 0}, {4, 0x08, 0, 0, 0},
        {5, 0x08, 0, 0, -2005}, {6, 0x08, 0, 0, 0},                        // format 0: 1, 3, 4, 6
        {1, 0x18, 0, 0, -2005}, {2, 0x18, 0, 0, 0}, {5, 0x18, 0, 0, 0},     // format 1: 2, 3, 5, 6
        {3, 0x38, 0, 0, -2005}, {4, 0x38, 0, 0, 0},                        // format 3: 4, 6
        {4, 0x48, 0, 0, -2005}, {5, 0x48, 0, 0, 0},                        // format 4: 5, 6
        {5, 0x58, 0, 0, -2005}, {6, 0x58, 0, 0, 0},                        // format 5: 6
        {1, 0x68, 0, 0, 0},     {2, 0xF8, 0, 0, 0},                        // 6 and up: any
        {0, 0x08, 0, 0, -2005},                                            // date and time off
        {1, 0x01, 0, 0, -2005}, {1, 0x01, 1, 0, 0},                        // print image
        {1, 0x02, 0, 0, -2005}, {1, 0x02, 0, 1, 0},                        // counter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.bType) << " page 0x" << std::hex << int(c.bPage));
        ImprinterParameter p = DateTimeOnly(c.bType);
        p.EnablePrintImage = c.blImage;
        p.EnableCounter = c.blCounter;
        p.EnableMultiPagesSetting = 1;
        p.dwMultiPagesSettingSize = 3;
        BYTE pages[3] = {0x00, c.bPage, 0x00};
        emu::ClearLog();
        EXPECT_EQ(Set(p, pages), c.lResult);
        const std::string sent = ImprinterLines();
        if (c.lResult != 0) {
            EXPECT_EQ(sent, "mode=0x00");
            EXPECT_EQ(pItem->pImprinter->blPrintEnabled, 0);
        } else {
            char pagesLine[32];
            std::snprintf(pagesLine, sizeof pagesLine, "; pages=00%02X00;", c.bPage);
            EXPECT_NE(sent.find(pagesLine), std::string::npos) << sent;
        }
    }
}

// Lengths 1, 2 and 0 give a counter block of the 29-byte head and 2 bytes a unit.
TEST_F(ImprinterJob, SettingsReachTheDeviceInOrder)
{
    Open(kWithImprinter);
    ImprinterParameter p = DateTimeOnly(3);
    p.EnableCounter = 1;
    p.CounterLength = 3;
    p.CounterElementLength[0] = 1;
    p.CounterElementLength[1] = 2;
    p.dwCounterStartValue = 41;
    p.dwCounterYPosition = 100;
    EXPECT_EQ(Set(p), 0);
    const std::string sent = ImprinterLines();
    EXPECT_EQ(sent.substr(0, 6), "clock=") << sent;
    EXPECT_EQ(sent.substr(sent.find(';')),
              "; mode=0x2E; counter-block len=35; datetime-block len=29;"
              " parameters start=41 length=3 counter_y=100 image_y=0 datetime_y=300");
    EXPECT_EQ(pItem->pImprinter->blParameterSet, 1);
}

TEST_F(ImprinterJob, MotorStartsAndStopsOnce)
{
    Open(kWithImprinter);
    CImprinter* pImprinter = pItem->pImprinter;
    ASSERT_NE(pImprinter, nullptr);
    EXPECT_TRUE(pImprinter->StopImprinterMotor(true));
    EXPECT_EQ(ImprinterLines(), "") << "a stop without a start sends nothing";
    EXPECT_TRUE(pImprinter->StartImprinterMotor(false));
    EXPECT_TRUE(pImprinter->StartImprinterMotor(true));
    EXPECT_TRUE(pImprinter->StopImprinterMotor(true));
    EXPECT_TRUE(pImprinter->StopImprinterMotor(false));
    EXPECT_EQ(ImprinterLines(), "motor=5; motor=2");
}

// A job with print settings starts the motor with prefire and the head; its end stops
// both and turns printing off, and QVStopJob then has nothing left to stop.
TEST_F(ImprinterJob, JobStartAndEndSwitchHeadAndMotor)
{
    Open(kWithImprinter);
    ASSERT_EQ(Set(DateTimeOnly(1)), 0);
    emu::ClearLog();
    ASSERT_TRUE(Start(Request(1, kPixels, kLines))) << pItem->lStatusCode;
    DrainToJobEnd();
    EXPECT_EQ(EndJob(pItem), 1);
    EXPECT_EQ(QVStopJob(kCallerId, &dwHandle), 0);
    EXPECT_EQ(ImprinterLines(), "motor=1; head=on; head=off; motor=2; mode=0x00");
}

// With ExtParam0 bit 14 the job end leaves head and motor to QVStopJob, which hands the
// sheet over first.
TEST_F(ImprinterJob, PrintAtStopJobLeavesHeadAndMotorToQVStopJob)
{
    Open(kWithImprinter);
    ASSERT_EQ(Set(DateTimeOnly(1)), 0);
    SCANPARAMETER_VER200 request = Request(1, kPixels, kLines);
    request.ExtParam0 = 0x4000;
    ASSERT_TRUE(Start(request)) << pItem->lStatusCode;
    DrainToJobEnd();
    EXPECT_EQ(EndJob(pItem), 1);
    emu::ClearLog();
    EXPECT_EQ(QVStopJob(kCallerId, &dwHandle), 0);
    EXPECT_EQ(ImprinterLines(), "head=off; motor=2");
    EXPECT_EQ(Count(Join(Commands()), "AA/00B2"), 1u);
}

TEST_F(ImprinterJob, AbilityAndNVMReset)
{
    Open(kWithImprinter);
    void* pAbility = nullptr;
    ASSERT_EQ(QVGetImprinterAbility(kCallerId, &dwHandle, &pAbility), 0);
    const auto* a = static_cast<const QV_Imprinter_Ability_VER200*>(pAbility);
    EXPECT_EQ(+a->Version, 200);
    EXPECT_EQ(+a->Size, 121);
    DWORD info[4];
    std::memcpy(info, a->Info, sizeof info);
    EXPECT_EQ(info[0], 1000u);
    EXPECT_EQ(info[3], 1003u);
    EXPECT_EQ(+a->Status18[0], 0xA0 + 18);
    EXPECT_EQ(+a->Status14[3], 0xA0 + 17);
    QVMemFree(kCallerId, pAbility);

    NVMINITIALIZE_VER200 input{};
    input.Version = 200;
    std::memcpy(input.SN, "IMP-SERIAL", 10);
    emu::ClearLog();
    ASSERT_EQ(QVInitializeNVM(kCallerId, &dwHandle, &input), 0);
    const std::string sent = ImprinterLines();
    EXPECT_NE(sent.find("nvm serial=IMP-SERIAL "), std::string::npos) << sent;
    EXPECT_NE(sent.find("life=112500000 counters=0,0,0"), std::string::npos) << sent;
}

TEST_F(ImprinterJob, WithoutImprinterTheCallsFindNone)
{
    Open("device serial=PVXN\n");
    EXPECT_EQ(pItem->pImprinter, nullptr);
    void* pAbility = nullptr;
    EXPECT_EQ(QVGetImprinterAbility(kCallerId, &dwHandle, &pAbility), -2019);
    ImprinterParameter p{};
    EXPECT_EQ(QVSetImprinterParameter(kCallerId, &dwHandle, &p, nullptr, nullptr, nullptr, nullptr), -2019);
}

}  // namespace
