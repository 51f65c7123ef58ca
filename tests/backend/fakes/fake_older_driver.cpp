// A driver library of the older interface: no QVInitializeDriver. Its calls return
// non-zero for success and keep the last failure for GetLastStatusCode.
//
// It scans the emulator's pattern sheets, so that a front end can scan through it:
// PELVOX_FAKE_OLDER_SHEETS="count=N salt=S [jam=K] [read_ms=T]" gives N sheets (the
// feeder is empty once their pages are read), a jam while sheet K is read, and a
// pause of T ms in every read. Without it the feeder is empty.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/binding/older_driver_api.h"
#include "tests/backend/fakes/fake_hooks.h"
#include "tests/pages/page_render.h"

namespace {

constexpr long kJammed = 2013;
constexpr BYTE kMethodDuplex = 4;
constexpr BYTE kMethodRear = 5;

long g_lastStatus = 0;

struct Sheets {
    int count = 0;
    uint32_t salt = 0;
    int jam = 0;
    unsigned readMs = 0;
};

Sheets g_sheets;
SCANPARAMETER g_parameter{};
int g_page = -1;         // the page being scanned, from 0
uint64_t g_position = 0;  // bytes of it read

// No std::string here: its unique symbols would keep the library loaded after dlclose.
unsigned long FieldValue(const char* text, const char* key)
{
    const size_t length = std::strlen(key);
    for (const char* p = text; (p = std::strstr(p, key)) != nullptr; p += length)
        if ((p == text || p[-1] == ' ') && p[length] == '=')
            return std::strtoul(p + length + 1, nullptr, 10);
    return 0;
}

Sheets ReadSheets()
{
    const char* text = std::getenv("PELVOX_FAKE_OLDER_SHEETS");
    if (!text)
        return {};
    Sheets sheets;
    sheets.count = static_cast<int>(FieldValue(text, "count"));
    sheets.salt = static_cast<uint32_t>(FieldValue(text, "salt"));
    sheets.jam = static_cast<int>(FieldValue(text, "jam"));
    sheets.readMs = static_cast<unsigned>(FieldValue(text, "read_ms"));
    return sheets;
}

int SidesPerSheet() { return g_parameter.ScanMethod == kMethodDuplex ? 2 : 1; }
int Sheet() { return g_page / SidesPerSheet() + 1; }
int Side()
{
    return g_parameter.ScanMethod == kMethodRear ? 1 : g_page % SidesPerSheet();
}

// Byte i of the page's rows as the pattern gives them at the parameter's depth.
uint8_t PageByte(uint64_t i)
{
    const uint32_t bpl = uint32_t{g_parameter.PixelNum} * g_parameter.BitsPerPixel / 8;
    const auto y = static_cast<uint32_t>(i / bpl);
    const auto b = static_cast<uint32_t>(i % bpl);
    const uint32_t salt = g_sheets.salt;
    switch (g_parameter.BitsPerPixel) {
    case 1: {
        uint8_t bits = 0;
        for (uint32_t k = 0; k < 8; ++k)
            if (pelvox::pages::PatternBit(salt, Sheet(), Side(), b * 8 + k, y))
                bits |= static_cast<uint8_t>(0x80u >> k);
        return bits;
    }
    case 24: return pelvox::pages::PatternSample(salt, Sheet(), Side(), b / 3, y, b % 3);
    default: return pelvox::pages::PatternSample(salt, Sheet(), Side(), b, y, 0);
    }
}

int Result(const char* name)
{
    const long rc = fake::Call(name);
    if (rc != 0) {
        g_lastStatus = rc;
        return 0;
    }
    return 1;
}

template <class T>
int Fill(const char* call, const char* record, T* out)
{
    if (!Result(call))
        return 0;
    size_t size = 0;
    const void* bytes = fake::Record(record, &size);
    if (bytes && size == sizeof(T))
        std::memcpy(out, bytes, sizeof(T));
    return 1;
}

}  // namespace

extern "C" {

int InitializeDriver() { return Result("InitializeDriver"); }

int InitializeScanner() { return Result("InitializeScanner"); }

int TerminateDriver() { return Result("TerminateDriver"); }

int GetScannerAbility(SCANNERABILITY*) { return Result("GetScannerAbility"); }

// Without a test's record: a duplex feeder of 8.5 x 14 inches.
int GetScannerAbilityEx(SCANNERABILITYEX* ability)
{
    *ability = SCANNERABILITYEX{};
    ability->ScanMethod = 0x04 | 0x10;
    ability->ADFMaxWidth = 2550;
    ability->ADFMaxLength = 4200;
    ability->OpticalRes = 300;
    ability->LineartPixelBound = 8;
    ability->GrayPixelBound = ability->ColorPixelBound = 1;
    return Fill("GetScannerAbilityEx", "ability_ex", ability);
}

int GetLastStatusCode(int, long* code)
{
    *code = g_lastStatus;
    return 1;
}

int ReadNVMData(NVMDATA* data) { return Fill("ReadNVMData", "older_nvm", data); }

int StartScanJob()
{
    g_sheets = ReadSheets();
    g_page = -1;
    return Result("StartScanJob");
}

int EndScanJob() { return Result("EndScanJob"); }

int GetADFStatus(BYTE* status)
{
    if (!Result("GetADFStatus"))
        return 0;
    const int pages = g_sheets.count * SidesPerSheet();
    *status = g_page + 1 < pages ? 1 : 0;
    return 1;
}

int SetBatchScanParameter(BATCHSCANPARAMETER* batch)
{
    fake::RecordIn("batch", batch, sizeof *batch);
    return Result("SetBatchScanParameter");
}

int SetScanParameter(SCANPARAMETER* parameter)
{
    fake::RecordIn("older parameter", parameter, sizeof *parameter);
    if (!Result("SetScanParameter"))
        return 0;
    g_parameter = *parameter;
    return 1;
}

int SetGammaTable(BYTE* table, int channel, int entries)
{
    char name[16];
    std::snprintf(name, sizeof name, "gamma %d", channel);
    fake::RecordIn(name, table, static_cast<size_t>(entries));
    return Result("SetGammaTable");
}

int TuneScanLength(int, int, int edge)
{
    const long rc = fake::CallWith("TuneScanLength", edge);
    if (rc != 0) {
        g_lastStatus = rc;
        return 0;
    }
    return 1;
}

int StartScan()
{
    if (!Result("StartScan"))
        return 0;
    ++g_page;
    g_position = 0;
    return 1;
}

int StopScan() { return Result("StopScan"); }

int DoCancel() { return Result("DoCancel"); }

int ReadScan(int, BYTE* buffer, DWORD size)
{
    if (!Result("ReadScan"))
        return 0;
    if (g_sheets.readMs)
        usleep(g_sheets.readMs * 1000);
    if (g_sheets.jam == Sheet()) {
        g_lastStatus = kJammed;
        return 0;
    }
    for (DWORD i = 0; i < size; ++i)
        buffer[i] = PageByte(g_position + i);
    g_position += size;
    return 1;
}

int GeneralOperation(int, int tag, int, int count, void* buffer)
{
    const long rc = fake::TagRead(static_cast<unsigned>(tag), buffer, static_cast<unsigned>(count));
    if (rc != 0) {
        g_lastStatus = rc;
        return 0;
    }
    return 1;
}

}  // extern "C"
