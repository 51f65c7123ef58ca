// The ability record of an opened scanner, built from its inquiry data, the transport's
// port texts and a few model features (QVGetDeviceAbility).
#include "driver/api/device_ability.h"

#include <strings.h>

#include <cstring>

#include "driver/api/api_frame.h"
#include "driver/api/job_context.h"
#include "driver/build_identity.h"
#include "driver/device/inquiry_view.h"
#include "driver/device/io_object.h"
#include "driver/device/scanner.h"
#include "driver/support/debug_log.h"
#include "driver/support/memory_table.h"

namespace {

constexpr DWORD kMaxPatterns = 8;

// One row of the capability tables: when inquiry bit (byte, bit) is set, the capability
// gets bSelected when the selector bit (selectByte, selectBit) is set, else bPlain. A
// row without selector has selectByte 0. bOnlyIfClear names a bit that must be clear.
struct CapabilityRow {
    BYTE bByte;
    BYTE bBit;
    BYTE bSelectByte;
    BYTE bSelectBit;
    DWORD dwPlain;
    DWORD dwSelected;
};

const CapabilityRow kCapability0[] = {
    {89, 0, 0, 0, 0x1, 0},
    {90, 4, 0, 0, 0x2, 0},
    {98, 6, 98, 7, 0x4, 0x8},
    {98, 5, 0, 0, 0x10, 0},
    {98, 4, 0, 0, 0x20, 0},
    {98, 3, 98, 2, 0x40, 0x80},
    {98, 1, 98, 0, 0x100, 0x200},
    {99, 7, 99, 6, 0x400, 0x800},
    {99, 5, 99, 4, 0x1000, 0x2000},
    {99, 3, 99, 2, 0x4000, 0x8000},
    {99, 1, 99, 0, 0x10000, 0x20000},
    {100, 7, 100, 6, 0x40000, 0x80000},
    {100, 5, 100, 4, 0x100000, 0x200000},
    {101, 7, 101, 6, 0x400000, 0x800000},
    {100, 3, 100, 2, 0x1000000, 0x2000000},
    {100, 1, 100, 0, 0x4000000, 0x8000000},
    {101, 5, 101, 4, 0x10000000, 0x20000000},
    {101, 3, 101, 2, 0x40000000, 0x80000000},
};

const CapabilityRow kCapability1[] = {
    {88, 7, 0, 0, 0x1, 0},        {88, 6, 0, 0, 0x2, 0},        {88, 5, 0, 0, 0x4, 0},
    {88, 2, 0, 0, 0x8, 0},        {88, 1, 0, 0, 0x10, 0},       {89, 7, 0, 0, 0x20, 0},
    {89, 6, 0, 0, 0x40, 0},       {89, 3, 0, 0, 0x80, 0},       {89, 4, 0, 0, 0x100, 0},
    {89, 1, 0, 0, 0x200, 0},      {89, 2, 0, 0, 0x400, 0},      {90, 5, 0, 0, 0x800, 0},
    {90, 3, 0, 0, 0x1000, 0},     {96, 4, 0, 0, 0x2000, 0},     {91, 6, 0, 0, 0x8000, 0},
    {96, 3, 0, 0, 0x20000, 0},    {96, 2, 0, 0, 0x40000, 0},    {91, 1, 0, 0, 0x80000, 0},
    {91, 0, 0, 0, 0x100000, 0},   {92, 7, 0, 0, 0x200000, 0},   {92, 6, 0, 0, 0x400000, 0},
    {97, 7, 0, 0, 0x20000000, 0}, {97, 6, 0, 0, 0x40000000, 0}, {97, 5, 0, 0, 0x80000000, 0},
};

const CapabilityRow kCapability2[] = {
    {97, 3, 0, 0, 0x1000, 0},   {97, 2, 0, 0, 0x2000, 0},      {97, 1, 0, 0, 0x4000, 0},
    {97, 0, 0, 0, 0x8000, 0},   {120, 3, 0, 0, 0x10000, 0},    {120, 2, 0, 0, 0x20000, 0},
    {120, 0, 0, 0, 0x40000, 0}, {101, 1, 100, 0, 0x80000, 0x100000}, {120, 1, 0, 0, 0x200000, 0},
    {102, 3, 100, 2, 0x400000, 0x800000},
};
// The rows after byte 120 bit 2, which the older build does not have.
constexpr DWORD kOlderUnknownCapability2 = 0x40000 | 0x80000 | 0x100000 | 0x200000 | 0x400000 | 0x800000;

template <size_t N>
DWORD CapabilityBits(const InquiryView& inquiry, const CapabilityRow (&rows)[N])
{
    DWORD dwBits = 0;
    for (const CapabilityRow& row : rows) {
        if (!inquiry.Bit(row.bByte, row.bBit)) continue;
        const bool blSelected = row.bSelectByte != 0 && inquiry.Bit(row.bSelectByte, row.bSelectBit);
        dwBits |= blSelected ? row.dwSelected : row.dwPlain;
    }
    return dwBits;
}

DWORD ScannerCapability1(const InquiryView& inquiry)
{
    DWORD dwBits = CapabilityBits(inquiry, kCapability1);
    if (inquiry.Bit(91, 5) && !inquiry.Bit(91, 6)) dwBits |= 0x10000;
    dwBits |= static_cast<DWORD>(inquiry.Byte(92) & 0x3F) << 23;
    return dwBits;
}

DWORD ScannerCapability2(const InquiryView& inquiry)
{
    DWORD dwBits = CapabilityBits(inquiry, kCapability2);
    dwBits |= inquiry.Byte(90) & 0x07;
    dwBits |= static_cast<DWORD>(inquiry.Byte(91) & 0x1C) << 2;
    dwBits |= static_cast<DWORD>(inquiry.Byte(102) & 0xF0) << 4;
    return dwBits;
}

// A count byte and up to eight pattern numbers from the table at offset word n.
BYTE CopyPatternTable(const InquiryView& inquiry, DWORD n, BYTE* pPatterns)
{
    const BYTE* pEntries = nullptr;
    DWORD dwCount = inquiry.TableAt(n, 1, &pEntries);
    if (dwCount > kMaxPatterns) dwCount = kMaxPatterns;
    if (dwCount) std::memcpy(pPatterns, pEntries, dwCount);
    return static_cast<BYTE>(dwCount);
}

// The five texts of the record, each a zero-terminated copy.
struct AbilityTexts {
    const BYTE* pText[5];
    DWORD dwLength[5];
};

void SetText(AbilityTexts* pTexts, int i, const char* szText)
{
    pTexts->pText[i] = reinterpret_cast<const BYTE*>(szText);
    pTexts->dwLength[i] = static_cast<DWORD>(std::strlen(szText));
}

AbilityTexts CollectTexts(const InquiryView& inquiry, IoObject* pIo, CScanner* pScanner)
{
    AbilityTexts texts{};
    static const BYTE kEmpty[1] = {0};
    for (int i = 0; i < 3; ++i) {
        texts.dwLength[i] = inquiry.TextAt(8 + 2 * i, &texts.pText[i]);
        if (!texts.pText[i]) texts.pText[i] = kEmpty;
    }
    const bool blNamePort = pScanner->GetFeature(kFeatureNamePort);
    if (blNamePort && strncasecmp(pIo->PortType(), "usb", 3) == 0) {
        SetText(&texts, 3, "USB");
        SetText(&texts, 4, "USB");
    } else if (blNamePort && strncasecmp(pIo->PortType(), "virtual", 7) == 0) {
        SetText(&texts, 3, "virtual");
        SetText(&texts, 4, "USB");
    } else {
        SetText(&texts, 3, pIo->PortType());
        SetText(&texts, 4, pIo->PortAddress());
    }
    return texts;
}

// The record's text pointers by index: vendor, model, firmware, port type, port address.
char* GetTextPointer(const DEVICEABILITY_VER200* a, int i)
{
    switch (i) {
    case 0: return a->pVendorName;
    case 1: return a->pModelName;
    case 2: return a->pFWVersion;
    case 3: return a->pPortType;
    default: return a->pPortAddress;
    }
}

void SetTextPointer(DEVICEABILITY_VER200* a, int i, char* szText)
{
    switch (i) {
    case 0: a->pVendorName = szText; break;
    case 1: a->pModelName = szText; break;
    case 2: a->pFWVersion = szText; break;
    case 3: a->pPortType = szText; break;
    default: a->pPortAddress = szText; break;
    }
}

void FillNumbers(DEVICEABILITY_VER200* a, const InquiryView& q, CScanner* pScanner)
{
    a->Version = 200;
    a->Size = sizeof(DEVICEABILITY_VER200);
    a->BaseRes = q.Word(16);
    a->FlatbedMaxWidth = q.Triple(18);
    a->FlatbedMaxLength = q.Triple(21);
    a->ADFMaxWidth = q.Triple(24);
    a->ADFMaxLength = q.Triple(27);
    a->XPAMaxWidth = q.Triple(30);
    a->XPAMaxLength = q.Triple(33);
    a->FlatbedMinWidth = q.Word(36);
    a->FlatbedMinLength = q.Word(38);
    a->ADFMinWidth = q.Word(40);
    a->ADFMinLength = q.Word(42);
    a->XPAMinWidth = q.Word(44);
    a->XPAMinLength = q.Word(46);
    DWORD dwPosition = 0;
    a->LongPageLengthIndex = q.OffsetAt(48, &dwPosition) ? q.Byte(dwPosition) : 0;
    a->ImageType = q.Triple(51);
    // The device's JPEG is used inside the driver only.
    if (pScanner->GetFeature(kFeatureJpegInsideDriver)) a->ImageType &= ~((1u << 12) | (1u << 16));
    a->DeviceType = q.Word(54);
    a->ScanMethod = q.Word(56);
    a->OpticalRes = q.Word(58);
    a->ADFMotorRes = q.Word(60);
    a->FlatbedMotorRes = q.Word(62);
    const bool blMinimum75 = pScanner->GetFeature(kFeatureMinimumRes75);
    a->ResolutionIndex = !blMinimum75 && q.OffsetAt(64, &dwPosition) ? q.Byte(dwPosition) : 0;
    a->HalftoneNum = CopyPatternTable(q, 66, a->HalftoneIndex);
    a->ErrorDiffusionNum = CopyPatternTable(q, 68, a->DiffusionIndex);
    // With fixed bounds the driver aligns the pixel count itself.
    const bool blFixed = pScanner->GetFeature(kFeatureAlignPixels);
    a->LineartPixelBound = blFixed ? 8 : q.Byte(70);
    a->GrayPixelBound = blFixed ? 1 : q.Byte(71);
    a->ColorPixelBound = blFixed ? 1 : q.Byte(72);
    a->HalftonePixelBound = blFixed ? 8 : q.Byte(73);
    a->DiffusionPixelBound = blFixed ? 8 : q.Byte(74);
    a->Gray4bitsPixelBound = blFixed ? 2 : q.Byte(75);
    a->ButtonFunctionNumber = q.Byte(76);
    a->UltraSonicSensorCount = q.Byte(77);
    a->YCbCrCapability = q.Byte(93);
    a->MinimumRes = blMinimum75 ? 75 : q.Word(94);
    a->FrontADFBackground_R = q.Byte(103);
    a->FrontADFBackground_G = q.Byte(104);
    a->FrontADFBackground_B = q.Byte(105);
    a->RearADFBackground_R = q.Byte(106);
    a->RearADFBackground_G = q.Byte(107);
    a->RearADFBackground_B = q.Byte(108);
    a->FlatbedBackground_R = q.Byte(109);
    a->FlatbedBackground_G = q.Byte(110);
    a->FlatbedBackground_B = q.Byte(111);
    a->ApplyLearningData = q.Bit(97, 4) ? 1 : 0;
    a->ScannerCapability0 = CapabilityBits(q, kCapability0);
    a->ScannerCapability1 = ScannerCapability1(q);
    a->ScannerCapability2 = ScannerCapability2(q);
    // The older build knows the capability rows down to byte 120 bit 2 only and leaves
    // Reserved1 zero.
    if (qvlld::IsOlderBuild()) {
        a->ScannerCapability2 &= ~kOlderUnknownCapability2;
        return;
    }
    const WORD wReserved = q.Word(121);
    std::memcpy(a->Reserved1, &wReserved, sizeof wReserved);
}

long FailAllocation(DEVICEABILITY_VER200* pAbility, bool blOwned)
{
    DbgPrintf(1, "memory allocation failed : %s", "std::bad_alloc");
    if (blOwned) {
        for (int i = 0; i < 5; ++i) pMemManager->DeleteMem(GetTextPointer(pAbility, i));
        pMemManager->DeleteMem(pAbility);
    }
    return -MOKU_ALLOCATE_MEMORY_FAILED;
}

}  // namespace

long Inquiry2ToScannerDeviceAbility200(CScannerManagerScannerItem* pItem, void** ppAbility)
{
    CScanner* pScanner = pItem->pScanner;
    const InquiryView inquiry(pScanner->InquiryBytes(), pScanner->InquiryLength());
    const AbilityTexts texts = CollectTexts(inquiry, pItem->pIoObject, pScanner);

    auto* pAbility = static_cast<DEVICEABILITY_VER200*>(*ppAbility);
    const bool blOwned = pAbility == nullptr;
    char* pKeptTexts[5] = {};
    if (blOwned) {
        if (!pMemManager) return FailAllocation(nullptr, false);
        pAbility = static_cast<DEVICEABILITY_VER200*>(pMemManager->NewMem(sizeof(DEVICEABILITY_VER200)));
        if (!pAbility) return FailAllocation(nullptr, false);
        std::memset(pAbility, 0, sizeof *pAbility);
        for (int i = 0; i < 5; ++i) {
            SetTextPointer(pAbility, i, static_cast<char*>(pMemManager->NewMem(texts.dwLength[i] + 1)));
            if (!GetTextPointer(pAbility, i)) return FailAllocation(pAbility, true);
        }
    }
    for (int i = 0; i < 5; ++i) pKeptTexts[i] = GetTextPointer(pAbility, i);
    // A caller's record keeps its five text pointers; everything else is rewritten.
    std::memset(pAbility, 0, sizeof *pAbility);
    for (int i = 0; i < 5; ++i) {
        SetTextPointer(pAbility, i, pKeptTexts[i]);
        if (!pKeptTexts[i]) continue;
        std::memcpy(pKeptTexts[i], texts.pText[i], texts.dwLength[i]);
        pKeptTexts[i][texts.dwLength[i]] = '\0';
    }
    FillNumbers(pAbility, inquiry, pScanner);
    if (blOwned) *ppAbility = pAbility;
    return 0;
}

extern "C" long QVGetDeviceAbility(DWORD, void* pHDevice, void** ppAbility)
{
    DbgPrintf(1, "=> QVGetDeviceAbility -------> HDevice = %d", HandleValue(pHDevice));
    long lResult = RunExportSteps([&] {
        CScannerManagerScannerItem* pItem = FindJobContext(pHDevice);
        if (!pItem) return -static_cast<long>(MOKU_NOT_FOUND_SCANNER);
        if (!ppAbility) return -static_cast<long>(MOKU_PARAMETER_CHECK_ERROR);
        return Inquiry2ToScannerDeviceAbility200(pItem, ppAbility);
    });
    DbgPrintf(1, "<= QVGetDeviceAbility ret=%d", static_cast<int>(lResult));
    return lResult;
}
