// Sense processing: the 44 bytes of a request sense become the driver status code that
// the failed command leaves in the I/O object, and the image values that the scanner
// reports with page events (valid bytes of the last block, page size and format).
#include <algorithm>

#include "driver/device/transport/io_object.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

long SenseKeyToStatus(BYTE bSenseKey)
{
    switch (bSenseKey) {
    case 2: return -MOKU_SCANNER_WARM_UP;
    case 3:
    case 4:
    case 6:
    case 9: return -MOKU_HANDSHAKE_TIMEOUT;
    case 5: return -MOKU_PARAMETER_CHECK_ERROR;
    case 11: return -MOKU_READ_ABORT;
    default: return 0;
    }
}

struct AscAscqStatus {
    WORD wAscAscq;
    long lStatus;
};

const AscAscqStatus kAscAscqTable[] = {
    {0x1502, -MOKU_FB_HOME_SENSOR_ERR},
    {0x1504, -MOKU_LOCK_ERROR},
    {0x1505, -MOKU_ULTRASONIC_ERROR},
    {0x1A00, -MOKU_PARAMETER_CHECK_ERROR},
    {0x2000, -MOKU_PARAMETER_CHECK_ERROR},
    {0x2600, -MOKU_PARAMETER_CHECK_ERROR},
    {0x2601, -MOKU_PARAMETER_CHECK_ERROR},
    {0x2602, -MOKU_PARAMETER_CHECK_ERROR},
    {0x2C02, -MOKU_PARAMETER_CHECK_ERROR},
    {0x4401, -MOKU_FB_DRAM_ERR},
    {0x4402, -MOKU_ADF_DRAM_ERR},
    {0x4403, -MOKU_WRITE_NVM_ERROR},
    {0x6001, -MOKU_FB_LAMP_ERR},
    {0x6002, -MOKU_ADF_LAMP_ERR},
    {0x6003, -MOKU_ADF_REAR_LAMP_ERR},
    {0x6200, -MOKU_HOME_SENSOR_ERROR},
    {0x8001, -MOKU_PAPER_JAM},
    {0x8009, -MOKU_PAPER_JAM},
    {0x8002, -MOKU_ADF_COVER_OPEN},
    {0x8003, -MOKU_NO_PAPER_IN_ADF},
    {0x8004, -MOKU_END_OF_PAGE},
    {0x8005, -MOKU_MULTI_FEED},
    {0x8007, -MOKU_FB_COVER_OPEN},
    {0x8015, -MOKU_PICK_UP_ROLLER_ERROR},
    {0x8016, QV_STATUS_EOP_MULTI_FEED},
    {0x801C, -MOKU_SKEW_ERROR},
    {0x801D, -MOKU_ADF_NEXT_PAGE_MISS_FEED},
    {0x8021, QV_STATUS_BLANK_PAGE},
    {0x8022, QV_STATUS_END_OF_FILE},
    {0x8023, QV_STATUS_SENSE_8023},
    {0x8024, QV_STATUS_SENSE_8024},
    {0x8025, QV_STATUS_STAPLE_DETECTED},
    {0x8026, QV_STATUS_END_OF_SCAN},
    {0x9000, -MOKU_SCANNER_BUSY},
    {0xA001, -MOKU_SCANNER_BUSY},
};

long AscAscqToStatus(WORD wAscAscq)
{
    for (const AscAscqStatus& row : kAscAscqTable)
        if (row.wAscAscq == wAscAscq) return row.lStatus;
    return -MOKU_UNKNOW_ERROR;
}

bool IsPageEvent(long lStatus)
{
    return lStatus == -MOKU_END_OF_PAGE || lStatus == QV_STATUS_END_OF_FILE ||
           lStatus == QV_STATUS_END_OF_SCAN;
}

// How the sense data are laid out, by their response code (bit 7 is not part of it).
enum class SenseFormat { kFixed, kDescriptor, kUnreadable };

SenseFormat FormatOf(BYTE bResponse)
{
    switch (bResponse & 0x7F) {
    case 0x70:
    case 0x7F: return SenseFormat::kFixed;
    case 0x72:
    case 0x73: return SenseFormat::kDescriptor;
    default: return SenseFormat::kUnreadable;
    }
}

// Descriptor-format sense: key, ASC and ASCQ in the bytes after the response code, then the
// descriptors from byte 12 as far as the additional length and the 44 bytes reach.
constexpr DWORD kDescriptorAsc = 6;
constexpr DWORD kDescriptorLength = 11;
constexpr DWORD kDescriptorsStart = 12;
constexpr BYTE kInformationDescriptor = 0x00;
constexpr BYTE kInformationDescriptorLength = 0x0A;

// The information field of a descriptor-format sense (the valid bytes of a page event):
// 0 without a valid information descriptor, the largest value for one past 32 bits.
DWORD DescriptorInformation(const BYTE* pSense)
{
    const DWORD dwEnd = std::min<DWORD>(kDescriptorsStart + pSense[kDescriptorLength], kSenseDataSize);
    for (DWORD at = kDescriptorsStart; at + 2 <= dwEnd; at += 2 + pSense[at + 1]) {
        if (pSense[at] != kInformationDescriptor) continue;
        if (pSense[at + 1] != kInformationDescriptorLength || at + 12 > dwEnd || !(pSense[at + 2] & 0x80)) return 0;
        return GetBigEndian32(pSense + at + 4) ? 0xFFFFFFFFu : GetBigEndian32(pSense + at + 8);
    }
    return 0;
}

}  // namespace

bool IoObject::ProcessSense()
{
    DbgPrintf(1, "=>IoObject::ProcessSense() ");
    const BYTE bResponse = bSenseData[4];
    const SenseFormat format = FormatOf(bResponse);
    WORD wAscAscq = 0;
    if (format == SenseFormat::kUnreadable) {
        // The command ended in a check condition all the same: what it did is unknown.
        SetStatus(-MOKU_SYSTEM_ERROR);
    } else {
        SetStatus(SenseKeyToStatus(bSenseData[5] & 0x0F));
        const DWORD dwAsc = format == SenseFormat::kFixed ? 7 : kDescriptorAsc;
        wAscAscq = static_cast<WORD>((bSenseData[dwAsc] << 8) | bSenseData[dwAsc + 1]);
        if (wAscAscq != 0x0000 && wAscAscq != 0x0006) SetStatus(AscAscqToStatus(wAscAscq));
    }
    if (GetStatus() == 0) {
        dwSenseInfo = dwImageWidth = dwImageHeight = dwImageSize = 0;
        dwImageBytesPerLine = dwImageScanMode = 0;
        wImageJPEGDRI = 0;
        DbgPrintf(1, "FW Sense data -- ASC & ASCQ=%x sense errorcode=%d, LLD long-error=%i", wAscAscq, bResponse, 0);
        DbgPrintf(1, "<=IoObject::ProcessSense() Ret=%d", 1);
        return true;
    }
    if (format == SenseFormat::kFixed) {
        dwSenseInfo = GetBigEndian32(bSenseData + 9);
        dwImageWidth = GetBigEndian32(bSenseData + 19);
        dwImageHeight = GetBigEndian32(bSenseData + 23);
        dwImageSize = GetBigEndian32(bSenseData + 27);
        wImageJPEGDRI = GetBigEndian16(bSenseData + 31);
        dwImageBytesPerLine = GetBigEndian32(bSenseData + 33);
        dwImageScanMode = GetBigEndian32(bSenseData + 37);
    } else {
        // Only the fixed format carries the image values.
        dwSenseInfo = format == SenseFormat::kDescriptor ? DescriptorInformation(bSenseData) : 0;
        dwImageWidth = dwImageHeight = dwImageSize = dwImageBytesPerLine = dwImageScanMode = 0;
        wImageJPEGDRI = 0;
    }
    if (format == SenseFormat::kUnreadable) DbgPrintf(1, "FW Sense data -- response code 0x%02X not understood", bResponse);
    DbgPrintf(1, "FW Sense data -- ASC & ASCQ=%x sense errorcode=%d, LLD long-error=%i", wAscAscq, bResponse,
              static_cast<int>(GetStatus()));
    if (IsPageEvent(GetStatus())) {
        DbgPrintf(1, "FW -- dwSenseInfo = %d", dwSenseInfo);
        DbgPrintf(1, "FW -- dwImageSize = %d", dwImageSize);
        DbgPrintf(1, "FW -- dwImageWidth = %d", dwImageWidth);
        DbgPrintf(1, "FW -- dwImageHeight = %d", dwImageHeight);
        DbgPrintf(1, "FW -- wImageJPEGDRI = %d", wImageJPEGDRI);
        DbgPrintf(1, "FW -- dwImageScanMode = 0x%04x", dwImageScanMode);
    }
    DbgPrintf(1, "<=IoObject::ProcessSense() Ret=%d", 0);
    return false;
}
