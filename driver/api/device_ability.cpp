// The ability record of an opened scanner, built from its inquiry data, the transport's
// port texts and a few model features (QVGetDeviceAbility).
#include "driver/api/device_ability.h"

#include "pelvox/ascii_case.h"

#include <cstring>

#include "driver/api/api_frame.h"
#include "driver/api/job_context.h"
#include "driver/build_identity.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/models/inquiry_view.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scanner.h"
#include "driver/support/debug_log.h"
#include "driver/support/memory_table.h"

namespace {

// CopyPatternTable cuts a device's count down to this, so its copy into a pattern array of the
// record never runs past eight bytes.
constexpr DWORD kMaxPatterns = 8;

// One row of the capability tables: when inquiry bit (byte, bit) is set, the capability
// gets bSelected when the selector bit (selectByte, selectBit) is set, else bPlain. A
// row without selector has selectByte 0. bOnlyIfClear names a bit that must be clear.
struct CapabilityRow {
    // Inquiry byte and bit that decide whether the row counts at all; while this bit is clear the
    // selector is not even looked at.
    DWORD dwByte;
    BYTE bBit;
    DWORD dwSelectByte;
    BYTE bSelectBit;
    DWORD dwPlain;
    // Read only when the selector bit is set, so rows without a selector leave it 0.
    DWORD dwSelected;
};

// Rows with a selector report one of two exclusive values. For the first such row, bit 6 set with
// bit 7 clear gives 0x4, both set give 0x8, and bit 7 alone gives nothing. The values are ORed
// together, so the order of the rows does not matter.
const CapabilityRow kCapability0[] = {
    {kInquiryNvmAbility, 0, 0, 0, 0x1, 0},
    {kInquiryCapabilityByte90, 4, 0, 0, 0x2, 0},
    {kInquiryHardwareProcess, 6, kInquiryHardwareProcess, 7, 0x4, 0x8},
    {kInquiryHardwareProcess, 5, 0, 0, 0x10, 0},
    {kInquiryHardwareProcess, 4, 0, 0, 0x20, 0},
    {kInquiryHardwareProcess, 3, kInquiryHardwareProcess, 2, 0x40, 0x80},
    {kInquiryHardwareProcess, 1, kInquiryHardwareProcess, 0, 0x100, 0x200},
    {kInquiryHardwareProcess + 1, 7, kInquiryHardwareProcess + 1, 6, 0x400, 0x800},
    {kInquiryHardwareProcess + 1, 5, kInquiryHardwareProcess + 1, 4, 0x1000, 0x2000},
    {kInquiryHardwareProcess + 1, 3, kInquiryHardwareProcess + 1, 2, 0x4000, 0x8000},
    {kInquiryHardwareProcess + 1, 1, kInquiryHardwareProcess + 1, 0, 0x10000, 0x20000},
    {kInquiryHardwareProcess + 2, 7, kInquiryHardwareProcess + 2, 6, 0x40000, 0x80000},
    {kInquiryHardwareProcess + 2, 5, kInquiryHardwareProcess + 2, 4, 0x100000, 0x200000},
    {kInquiryHardwareProcess + 3, 7, kInquiryHardwareProcess + 3, 6, 0x400000, 0x800000},
    {kInquiryHardwareProcess + 2, 3, kInquiryHardwareProcess + 2, 2, 0x1000000, 0x2000000},
    {kInquiryHardwareProcess + 2, 1, kInquiryHardwareProcess + 2, 0, 0x4000000, 0x8000000},
    {kInquiryHardwareProcess + 3, 5, kInquiryHardwareProcess + 3, 4, 0x10000000, 0x20000000},
    {kInquiryHardwareProcess + 3, 3, kInquiryHardwareProcess + 3, 2, 0x40000000, 0x80000000},
};

// Bits 0x10000 and 23 to 28 are missing here because ScannerCapability1 adds them by other means;
// a new row must not reuse them.
const CapabilityRow kCapability1[] = {
    {kInquiryDeviceFlags, 7, 0, 0, 0x1, 0},
    {kInquiryDeviceFlags, 6, 0, 0, 0x2, 0},
    {kInquiryDeviceFlags, 5, 0, 0, 0x4, 0},
    {kInquiryDeviceFlags, 2, 0, 0, 0x8, 0},
    {kInquiryDeviceFlags, 1, 0, 0, 0x10, 0},
    {kInquiryNvmAbility, 7, 0, 0, 0x20, 0},
    {kInquiryNvmAbility, 6, 0, 0, 0x40, 0},
    {kInquiryNvmAbility, 3, 0, 0, 0x80, 0},
    {kInquiryNvmAbility, 4, 0, 0, 0x100, 0},
    {kInquiryNvmAbility, 1, 0, 0, 0x200, 0},
    {kInquiryNvmAbility, 2, 0, 0, 0x400, 0},
    {kInquiryCapabilityByte90, 5, 0, 0, 0x800, 0},
    {kInquiryCapabilityByte90, 3, 0, 0, 0x1000, 0},
    {kInquiryDeviceFunctions, 4, 0, 0, 0x2000, 0},
    {kInquiryFineTune, 6, 0, 0, 0x8000, 0},
    {kInquiryDeviceFunctions, 3, 0, 0, 0x20000, 0},
    {kInquiryDeviceFunctions, 2, 0, 0, 0x40000, 0},
    {kInquiryFineTune, 1, 0, 0, 0x80000, 0},
    {kInquiryFineTune, 0, 0, 0, 0x100000, 0},
    {kInquiryEjectDirections, 7, 0, 0, 0x200000, 0},
    {kInquiryEjectDirections, 6, 0, 0, 0x400000, 0},
    {kInquiryOptionFunctions, 7, 0, 0, 0x20000000, 0},
    {kInquiryOptionFunctions, 6, 0, 0, 0x40000000, 0},
    {kInquiryOptionFunctions, 5, 0, 0, 0x80000000, 0},
};

// The values start at 0x1000 because ScannerCapability2 packs fields of several bits into the
// twelve bits below.
const CapabilityRow kCapability2[] = {
    {kInquiryOptionFunctions, 3, 0, 0, 0x1000, 0},
    {kInquiryOptionFunctions, 2, 0, 0, 0x2000, 0},
    {kInquiryOptionFunctions, 1, 0, 0, 0x4000, 0},
    {kInquiryOptionFunctions, 0, 0, 0, 0x8000, 0},
    {kInquiryGammaAndTags, 3, 0, 0, 0x10000, 0},
    {kInquiryGammaAndTags, 2, 0, 0, 0x20000, 0},
    {kInquiryGammaAndTags, 0, 0, 0, 0x40000, 0},
    {kInquiryHardwareProcess + 3, 1, kInquiryHardwareProcess + 2, 0, 0x80000, 0x100000},
    {kInquiryGammaAndTags, 1, 0, 0, 0x200000, 0},
    {kInquiryCapabilityByte102, 3, kInquiryHardwareProcess + 2, 2, 0x400000, 0x800000},
};
// The rows after kInquiryRecordF0Read, which the older build does not have.
constexpr DWORD kOlderUnknownCapability2 = 0x40000 | 0x80000 | 0x100000 | 0x200000 | 0x400000 | 0x800000;

// N is deduced from the array, so a row added to a table is picked up without a count to maintain.
template <size_t N>
DWORD CapabilityBits(const InquiryView& inquiry, const CapabilityRow (&rows)[N])
{
    DWORD dwBits = 0;
    for (const CapabilityRow& row : rows) {
        if (!inquiry.Bit(row.dwByte, row.bBit)) continue;
        // Testing for byte 0 first keeps a row without a selector from reading inquiry byte 0 as
        // if it were one.
        const bool blSelected = row.dwSelectByte != 0 && inquiry.Bit(row.dwSelectByte, row.bSelectBit);
        dwBits |= blSelected ? row.dwSelected : row.dwPlain;
    }
    return dwBits;
}

// Adds to the table's bits the two parts that a row cannot express: a flag that depends on another
// bit being clear, and a field of six bits.
DWORD ScannerCapability1(const InquiryView& inquiry)
{
    DWORD dwBits = CapabilityBits(inquiry, kCapability1);
    if (Has(inquiry, kInquiryCapability1Bit) && !Has(inquiry, kInquiryCapability1Mask)) dwBits |= 0x10000;
    // The low six bits move to bits 23 to 28, so 0x21 becomes 0x10800000. The top two bits of the
    // same byte are masked off because the table already reports them as 0x200000 and 0x400000.
    dwBits |= static_cast<DWORD>(inquiry.Byte(kInquiryEjectDirections) & 0x3F) << 23;
    return dwBits;
}

// The three fields added to the table's bits land in bits 0 to 2, 4 to 6 and 8 to 11, so none of
// them overlaps another or a table row.
DWORD ScannerCapability2(const InquiryView& inquiry)
{
    DWORD dwBits = CapabilityBits(inquiry, kCapability2);
    dwBits |= inquiry.Byte(kInquiryCapabilityByte90) & 0x07;
    // Bits 2 to 4 move up to bits 4 to 6: 0x14 becomes 0x50.
    dwBits |= static_cast<DWORD>(inquiry.Byte(kInquiryFineTune) & 0x1C) << 2;
    // The high nibble moves up to bits 8 to 11: 0xA0 becomes 0xA00.
    dwBits |= static_cast<DWORD>(inquiry.Byte(kInquiryCapabilityByte102) & 0xF0) << 4;
    return dwBits;
}

// A count byte and up to eight pattern numbers from the table at offset word n.
BYTE CopyPatternTable(const InquiryView& inquiry, DWORD n, BYTE* pPatterns)
{
    const BYTE* pEntries = nullptr;
    DWORD dwCount = inquiry.TableAt(n, 1, &pEntries);
    // The clamped count is also the one returned, so a table of 12 entries is reported as 8 and
    // the number in the record matches the entries copied.
    if (dwCount > kMaxPatterns) dwCount = kMaxPatterns;
    // With no entries the destination is left alone; it reads as zeros because the record was
    // cleared before FillNumbers ran.
    if (dwCount) std::memcpy(pPatterns, pEntries, dwCount);
    return static_cast<BYTE>(dwCount);
}

// The five texts of the record, each a zero-terminated copy.
struct AbilityTexts {
    // Borrowed pointers, which must stay valid until Inquiry2ToScannerDeviceAbility200 has copied
    // the bytes into the record's own buffers.
    const BYTE* pText[5];
    // Length without the terminating zero; the buffers are allocated one byte larger.
    DWORD dwLength[5];
};

void SetText(AbilityTexts* pTexts, int i, const char* szText)
{
    pTexts->pText[i] = reinterpret_cast<const BYTE*>(szText);
    pTexts->dwLength[i] = static_cast<DWORD>(std::strlen(szText));
}

// Indices 0 to 2 come from the inquiry data and 3 and 4 from the port. This order must match
// GetTextPointer and SetTextPointer, which map the same indices to the record's members.
AbilityTexts CollectTexts(const InquiryView& inquiry, IoObject* pIo, CScanner* pScanner)
{
    AbilityTexts texts{};
    static const BYTE kEmpty[1] = {0};
    for (int i = 0; i < 3; ++i) {
        // The three offset words lie two bytes apart, at +0, +2 and +4.
        texts.dwLength[i] = inquiry.TextAt(kInquiryTextOffsets + 2 * i, &texts.pText[i]);
        // A missing text becomes an empty one, so the later memcpy never gets a null source. The
        // array is static because the pointer outlives this function.
        if (!texts.pText[i]) texts.pText[i] = kEmpty;
    }
    const bool blNamePort = pScanner->GetFeature(kFeatureNamePort);
    // Models with this feature report fixed port names instead of the transport's own texts; a
    // virtual port still gives USB as its address.
    if (blNamePort && AsciiCompareNoCase(pIo->PortType(), "usb", 3) == 0) {
        SetText(&texts, 3, "USB");
        SetText(&texts, 4, "USB");
    } else if (blNamePort && AsciiCompareNoCase(pIo->PortType(), "virtual", 7) == 0) {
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
    // The default branch stands for index 4; callers loop from 0 to 4 only.
    switch (i) {
    case 0: return a->pVendorName;
    case 1: return a->pModelName;
    case 2: return a->pFWVersion;
    case 3: return a->pPortType;
    default: return a->pPortAddress;
    }
}

// Only overwrites the pointer and frees nothing, so whoever replaces a text must still hold the
// old pointer.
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

// Expects a record that is already zeroed apart from its text pointers: unused pattern entries,
// and Reserved1 in the older build, are never written here.
void FillNumbers(DEVICEABILITY_VER200* a, const InquiryView& q, CScanner* pScanner)
{
    a->Version = 200;
    a->Size = sizeof(DEVICEABILITY_VER200);
    a->BaseRes = q.Word(kInquiryBaseRes);
    a->FlatbedMaxWidth = q.Triple(kInquiryFlatbedMaxWidth);
    a->FlatbedMaxLength = q.Triple(kInquiryFlatbedMaxLength);
    a->ADFMaxWidth = q.Triple(kInquiryADFMaxWidth);
    a->ADFMaxLength = q.Triple(kInquiryADFMaxLength);
    a->XPAMaxWidth = q.Triple(kInquiryXPAMaxWidth);
    a->XPAMaxLength = q.Triple(kInquiryXPAMaxLength);
    a->FlatbedMinWidth = q.Word(kInquiryFlatbedMinWidth);
    a->FlatbedMinLength = q.Word(kInquiryFlatbedMinLength);
    a->ADFMinWidth = q.Word(kInquiryADFMinWidth);
    a->ADFMinLength = q.Word(kInquiryADFMinLength);
    a->XPAMinWidth = q.Word(kInquiryXPAMinWidth);
    a->XPAMinLength = q.Word(kInquiryXPAMinLength);
    // Shared by both table look-ups below; it is read only after OffsetAt has succeeded, and
    // otherwise the index is 0.
    DWORD dwPosition = 0;
    a->LongPageLengthIndex = q.OffsetAt(kInquiryLongPageTable, &dwPosition) ? q.Byte(dwPosition) : 0;
    a->ImageType = q.Triple(kInquiryImageType);
    // The device's JPEG is used inside the driver only.
    if (pScanner->GetFeature(kFeatureJpegInsideDriver)) a->ImageType &= ~((1u << 12) | (1u << 16));
    a->DeviceType = q.Word(kInquiryDeviceType);
    a->ScanMethod = q.Word(kInquiryScanMethods);
    a->OpticalRes = q.Word(kInquiryOpticalRes);
    a->ADFMotorRes = q.Word(kInquiryADFMotorRes);
    a->FlatbedMotorRes = q.Word(kInquiryFlatbedMotorRes);
    const bool blMinimum75 = pScanner->GetFeature(kFeatureMinimumRes75);
    // Models with a fixed minimum of 75 report index 0 whatever their inquiry data says, in step
    // with MinimumRes below.
    a->ResolutionIndex = !blMinimum75 && q.OffsetAt(kInquiryResolutionTable, &dwPosition) ? q.Byte(dwPosition) : 0;
    a->HalftoneNum = CopyPatternTable(q, 66, a->HalftoneIndex);
    a->ErrorDiffusionNum = CopyPatternTable(q, 68, a->DiffusionIndex);
    // With fixed bounds the driver aligns the pixel count itself.
    const bool blFixed = pScanner->GetFeature(kFeatureAlignPixels);
    // The fixed bounds fill whole bytes: eight pixels at one bit each, two at four bits, and a
    // single gray or colour pixel.
    a->LineartPixelBound = blFixed ? 8 : q.Byte(kInquiryLineartPixelBound);
    a->GrayPixelBound = blFixed ? 1 : q.Byte(kInquiryGrayPixelBound);
    a->ColorPixelBound = blFixed ? 1 : q.Byte(kInquiryColorPixelBound);
    a->HalftonePixelBound = blFixed ? 8 : q.Byte(kInquiryHalftonePixelBound);
    a->DiffusionPixelBound = blFixed ? 8 : q.Byte(kInquiryDiffusionPixelBound);
    a->Gray4bitsPixelBound = blFixed ? 2 : q.Byte(kInquiryGray4bitsPixelBound);
    a->ButtonFunctionNumber = q.Byte(kInquiryButtonCount);
    a->UltraSonicSensorCount = q.Byte(kInquiryUltraSonicSensorCount);
    a->YCbCrCapability = q.Byte(kInquiryYCbCrCapability);
    a->MinimumRes = blMinimum75 ? 75 : q.Word(kInquiryMinimumRes);
    // Nine consecutive bytes, red, green and blue for the front, the rear and the flatbed in turn.
    a->FrontADFBackground_R = q.Byte(kInquiryBackgroundColours);
    a->FrontADFBackground_G = q.Byte(kInquiryBackgroundColours + 1);
    a->FrontADFBackground_B = q.Byte(kInquiryBackgroundColours + 2);
    a->RearADFBackground_R = q.Byte(kInquiryBackgroundColours + 3);
    a->RearADFBackground_G = q.Byte(kInquiryBackgroundColours + 4);
    a->RearADFBackground_B = q.Byte(kInquiryBackgroundColours + 5);
    a->FlatbedBackground_R = q.Byte(kInquiryBackgroundColours + 6);
    a->FlatbedBackground_G = q.Byte(kInquiryBackgroundColours + 7);
    a->FlatbedBackground_B = q.Byte(kInquiryBackgroundColours + 8);
    a->ApplyLearningData = Has(q, kInquiryApplyLearningData) ? 1 : 0;
    a->ScannerCapability0 = CapabilityBits(q, kCapability0);
    a->ScannerCapability1 = ScannerCapability1(q);
    a->ScannerCapability2 = ScannerCapability2(q);
    // The older build knows the capability rows down to kInquiryRecordF0Read only and leaves
    // Reserved1 zero.
    if (qvlld::IsOlderBuild()) {
        // Clears 0xFC0000 after the full table has been evaluated, so both builds share one table.
        a->ScannerCapability2 &= ~kOlderUnknownCapability2;
        // Anything added below this return is absent from the older build's record.
        return;
    }
    const WORD wReserved = q.Word(kInquiryAbilityReserved);
    std::memcpy(a->Reserved1, &wReserved, sizeof wReserved);
}

// Frees only what this call allocated; a caller's record is never passed as owned. The texts go
// before the record because their pointers are read from it.
long FailAllocation(DEVICEABILITY_VER200* pAbility, bool blOwned)
{
    DbgPrintf(1, "memory allocation failed : %s", "std::bad_alloc");
    if (blOwned) {
        // When allocation stopped part way, the texts not reached are still null from the memset
        // that followed the record's allocation.
        for (int i = 0; i < 5; ++i) pMemManager->DeleteMem(GetTextPointer(pAbility, i));
        pMemManager->DeleteMem(pAbility);
    }
    return -MOKU_ALLOCATE_MEMORY_FAILED;
}

}  // namespace

// On entry *ppAbility must be null, to have a record and its five texts allocated, or point at a
// record whose text pointers are each null or a buffer with room for the text and its zero.
long Inquiry2ToScannerDeviceAbility200(CScannerManagerScannerItem* pItem, void** ppAbility)
{
    CScanner* pScanner = pItem->pScanner;
    const InquiryView inquiry(pScanner->InquiryBytes(), pScanner->InquiryLength());
    // Collected before any allocation because the lengths decide the size of the text buffers.
    const AbilityTexts texts = CollectTexts(inquiry, pItem->pIoObject, pScanner);

    auto* pAbility = static_cast<DEVICEABILITY_VER200*>(*ppAbility);
    const bool blOwned = pAbility == nullptr;
    char* pKeptTexts[5] = {};
    if (blOwned) {
        if (!pMemManager) return FailAllocation(nullptr, false);
        pAbility = static_cast<DEVICEABILITY_VER200*>(pMemManager->NewMem(sizeof(DEVICEABILITY_VER200)));
        if (!pAbility) return FailAllocation(nullptr, false);
        // Must come before the loop: FailAllocation reads all five pointers even if only some were
        // set.
        std::memset(pAbility, 0, sizeof *pAbility);
        for (int i = 0; i < 5; ++i) {
            SetTextPointer(pAbility, i, static_cast<char*>(pMemManager->NewMem(texts.dwLength[i] + 1)));
            if (!GetTextPointer(pAbility, i)) return FailAllocation(pAbility, true);
        }
    }
    // Saved for both cases, since the memset below would also wipe the pointers just allocated.
    for (int i = 0; i < 5; ++i) pKeptTexts[i] = GetTextPointer(pAbility, i);
    // A caller's record keeps its five text pointers; everything else is rewritten.
    std::memset(pAbility, 0, sizeof *pAbility);
    for (int i = 0; i < 5; ++i) {
        SetTextPointer(pAbility, i, pKeptTexts[i]);
        // A caller may leave a text pointer null to do without that text.
        if (!pKeptTexts[i]) continue;
        std::memcpy(pKeptTexts[i], texts.pText[i], texts.dwLength[i]);
        pKeptTexts[i][texts.dwLength[i]] = '\0';
    }
    FillNumbers(pAbility, inquiry, pScanner);
    // Handed over only once complete, so after a failed allocation the caller's pointer is still
    // null.
    if (blOwned) *ppAbility = pAbility;
    return 0;
}

// Answers from the inquiry data the scanner object already holds, and takes no DeviceLock, unlike
// the calibration exports.
extern "C" long QVGetDeviceAbility(DWORD, void* pHDevice, void** ppAbility)
{
    DbgPrintf(1, "=> QVGetDeviceAbility -------> HDevice = %d", HandleValue(pHDevice));
    long lResult = RunExportSteps([&] {
        CScannerManagerScannerItem* pItem = FindJobContext(pHDevice);
        // An unknown handle is reported before a null ppAbility. The casts give every return the
        // type long, which the lambda needs to deduce a single result type.
        if (!pItem) return -static_cast<long>(MOKU_NOT_FOUND_SCANNER);
        if (!ppAbility) return -static_cast<long>(MOKU_PARAMETER_CHECK_ERROR);
        return Inquiry2ToScannerDeviceAbility200(pItem, ppAbility);
    });
    // Outside the guarded steps, so results made from a caught exception are logged too.
    DbgPrintf(1, "<= QVGetDeviceAbility ret=%d", static_cast<int>(lResult));
    return lResult;
}
