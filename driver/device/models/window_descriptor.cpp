// The set-window data: scan area, resolutions, image format, transfer kind, tone
// settings and the option flags of one scan request.
#include "driver/device/models/window_descriptor.h"

#include <cstring>

#include "driver/device/models/device_data_offsets.h"
#include "driver/device/transport/io_object.h"
#include "driver/device/models/scan_format.h"
#include "driver/device/models/scanner.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/debug_log.h"

// Translates one host scan request into the fixed 96-byte block that describes the scan to the
// scanner. The four-argument GetWindowDescriptor zeroes the block and then writes each field at
// its named offset, so a field that is skipped goes out as 0. The small helpers turn the host's
// coded values into wire codes; they keep no state, and the code-mapping ones answer 0 for a value
// they do not know. The shorter overload feeds NewScanParameter through the same path.
// IoObject::SetWindow later looks at the first option byte written here to choose its own
// multifeed handling.
DWORD WindowImageFormatBit(DWORD dwMode, BYTE bBitsPerPixel)
{
    switch (dwMode) {
    case 0:
    case 3: return 0x001;
    case 1: return 0x002;
    case 5: return 0x004;
    case 2:
        // Depth matters only for modes 2 and 4: mode 4 at 24 bits gives 0x080, while the other
        // modes ignore bBitsPerPixel.
        switch (bBitsPerPixel) {
        case 4: return 0x008;
        case 8: return 0x010;
        case 16: return 0x020;
        default: return 0;
        }
    case 4:
        switch (bBitsPerPixel) {
        case 8: return 0x040;
        case 24: return 0x080;
        case 32: return 0x100;
        case 48: return 0x200;
        default: return 0;
        }
    case 6: return 0x400;
    case 7: return 0x800;
    default: return 0;
    }
}

namespace {

// kWindowTransferKind: raw, YCC, device JPEG or plain-alias transfer, each in a to-the-end and a
// fixed-length form.
BYTE TransferKind(DWORD dwHigh, bool blFixedLength)
{
    BYTE bKind = 0;
    if (dwHigh == 1 || dwHigh == 2) bKind = 1;
    else if (IsJpegFormat(dwHigh)) bKind = 3;
    else if (dwHigh == 7) bKind = 5;
    else return 0;
    // The fixed-length form is the base kind plus one: dwHigh 7 gives 5, or 6 with a fixed length.
    // An unknown dwHigh has already returned 0, so the flag cannot turn it into 1.
    return blFixedLength ? static_cast<BYTE>(bKind + 1) : bKind;
}

// Matches the whole ScanMode, not its high byte alone: 0x1000004 gives 1, but 0x1000002 gives 0.
BYTE TransferVariant(DWORD dwScanMode)
{
    switch (dwScanMode) {
    case 0x1000004: return 1;
    case 0x2000004: return 2;
    case 0x3000004: return 1;
    case 0x4000004: return 2;
    case 0x5000004: return 3;
    case 0x6000002: return 4;
    default: return 0;
    }
}

// With ScanMethod 4 an odd last page takes a whole sheet: 5 pages become (5 + 1) / 2 = 3. Zero
// stays zero.
WORD PageCount(const SCANPARAMETER_VER200& p)
{
    if (p.ScanMethod != 4) return static_cast<WORD>(p.JobPages);
    if (p.JobPages == 0) return 0;
    // Feeder duplex counts sheets.
    return static_cast<WORD>(((p.JobPages & 0xFFFF) + 1) / 2);
}

void SetOptionFlags(const SCANPARAMETER_VER200& p, BYTE* pWindow)
{
    const DWORD e = p.ExtParam0;
    const DWORD c = p.CtrlMode;
    BYTE bOption1 = 0;
    // Values 1, 2 and 3 end up as 0xA0, 0xE0 and 0xC0; 4 to 7 set 0x80 alone.
    const DWORD dwSkew = (e >> 6) & 7;
    if (dwSkew != 0) bOption1 |= 0x80;
    if (dwSkew == 1) bOption1 |= 0x20;
    if (dwSkew == 2) bOption1 |= 0x60;
    if (dwSkew == 3) bOption1 |= 0x40;
    if (e & 0x08) bOption1 |= 0x10;
    // Actions 0 and 3 leave kWindowMultiFeedStops clear, which makes IoObject::SetWindow treat a
    // multifeed as a warning whose data are kept.
    const DWORD dwMultiFeedAction = (e >> 4) & 3;
    if (dwMultiFeedAction == 1) bOption1 |= kWindowMultiFeedStops | 0x04;
    if (dwMultiFeedAction == 2) bOption1 |= kWindowMultiFeedStops;
    if (e & 0x10000) bOption1 |= 0x02;
    // CtrlMode bit 0 suppresses both this flag and the 0x01 of the second byte. Without it, bit 2
    // decides which of the two is set.
    if ((c & 0x4) && !(c & 0x1)) bOption1 |= 0x01;

    // The low three bits move to the top of the byte, and 0x04 is set for every request: 5 gives
    // 0xA4.
    BYTE bOption2 = static_cast<BYTE>((e & 7) << 5) | 0x04;
    if (e & 0x400) bOption2 |= 0x10;
    if (e & 0x200) bOption2 |= 0x08;
    if (!(c & 0x1) && !(c & 0x4)) bOption2 |= 0x01;

    BYTE bOption3 = 0;
    if (e & 0x0800) bOption3 |= 0x80;
    if (e & 0x1000) bOption3 |= 0x40;
    if (e & 0x2000) bOption3 |= 0x20;
    if (e & 0x8000) bOption3 |= 0x10;

    pWindow[kWindowOptionBytes] = bOption1;
    pWindow[kWindowOptionBytes + 1] = bOption2;
    pWindow[kWindowOptionBytes + 2] = bOption3;
}

}  // namespace

void CScanner::GetWindowDescriptor(DeviceState*, BYTE* pWindow, const SCANPARAMETER_UNION* pParameter)
{
    DbgPrintf(1, "=>CScanner::GetWindowDescriptor");
    const SCANPARAMETER_VER200& p = pParameter->V200;
    const DWORD dwHigh = p.ScanMode >> 24;
    const DWORD dwMode = p.ScanMode & 0xFFFFFF;
    // The compression and feed-length fields are written only under a condition, so they rely on
    // this fill.
    std::memset(pWindow, 0, kWindowDescriptorSize);

    PutBigEndian16(pWindow + kWindowCtrlId, gwDriverCtrlID);
    pWindow[kWindowVersion] = 2;
    PutBigEndian16(pWindow + kWindowDataLength, kWindowDescriptorSize);
    PutBigEndian16(pWindow + kWindowUnit, 300);

    PutBigEndian32(pWindow + kWindowLeft, p.Left);
    PutBigEndian32(pWindow + kWindowTop, p.Top);
    PutBigEndian32(pWindow + kWindowWidth, p.Width);
    PutBigEndian32(pWindow + kWindowAreaLength, p.Length);
    PutBigEndian16(pWindow + kWindowXRes, p.XRes);
    PutBigEndian16(pWindow + kWindowYRes, p.YRes);
    PutBigEndian32(pWindow + kWindowPixelNum, p.PixelNum);
    PutBigEndian32(pWindow + kWindowLineNum, p.LineNum);
    // Multiplying before dividing keeps depths below 8 bits: 1 * 2560 / 8 is 320.
    PutBigEndian32(pWindow + kWindowBytesPerLine, p.BitsPerPixel * p.PixelNum / 8);
    PutBigEndian32(pWindow + kWindowImageFormat, WindowImageFormatBit(dwMode, p.BitsPerPixel));

    PutBigEndian16(pWindow + kWindowScanMethod, p.ScanMethod);
    pWindow[kWindowTransferKind] = TransferKind(dwHigh, (p.CtrlMode & 0x2) != 0);
    pWindow[kWindowTransferVariant] = TransferVariant(p.ScanMode);
    if (IsJpegFormat(dwHigh)) pWindow[kWindowCompression] = static_cast<BYTE>(p.Compression);

    // Moves a range centred on 0 to one centred on 128: -128 becomes 0, 0 becomes 128 and 127
    // becomes 255.
    pWindow[kWindowContrast] = static_cast<BYTE>(p.Contrast + 128);
    pWindow[kWindowBrightness] = static_cast<BYTE>(p.Brightness + 128);
    pWindow[kWindowDitherIndex] = p.DitherIndex;
    pWindow[kWindowHighlight] = p.Highlight;
    pWindow[kWindowShadow] = p.Shadow;
    // SpeedMode starts at bit 5, the filter fills bits 1-4 and inversion is bit 0: speed 1, filter
    // 2, inverted gives 0x25.
    pWindow[kWindowToneFlags] = static_cast<BYTE>((p.SpeedMode << 5) | ((p.ColorFilter & 15) << 1) | (p.Invert ? 1 : 0));
    pWindow[kWindowThreshold] = p.Threshold;

    PutBigEndian16(pWindow + kWindowPageCount, PageCount(p));
    pWindow[kWindowBackgroundLines] = p.byBackgroundLines;
    // The field holds the excess over the scan length, not the total: 4200 with a Length of 3300
    // sends 900.
    if (p.DetectFeedLength != 0) PutBigEndian16(pWindow + kWindowFeedLengthLimit, static_cast<WORD>(p.DetectFeedLength - p.Length));

    SetOptionFlags(p, pWindow);
    // The first word of the request's reserved area, as the host holds it.
    PutBigEndian16(pWindow + kWindowReservedWord, static_cast<WORD>(pParameter->bData[82] | (pParameter->bData[83] << 8)));
    // Modes 0 and 3 share image-format bit 0x001; this byte is what tells them apart.
    pWindow[kWindowLineartVariant] = dwMode == 3 ? 1 : 0;
    DbgPrintf(1, "<=CScanner::GetWindowDescriptor");
}

void CScanner::GetWindowDescriptor(DeviceState* pItem, BYTE* pWindow)
{
    GetWindowDescriptor(pItem, pWindow, &NewScanParameter);
}
