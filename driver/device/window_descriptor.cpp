// The set-window data: scan area, resolutions, image format, transfer kind, tone
// settings and the option flags of one scan request.
#include "driver/device/window_descriptor.h"

#include <cstring>

#include "driver/api/scanner_manager.h"
#include "driver/device/scan_format.h"
#include "driver/device/scanner.h"
#include "driver/device/wire_bytes.h"
#include "driver/support/debug_log.h"

// Turns one scan request into the set-window block sent to the scanner. GetWindowDescriptor clears
// the block, then writes the request's numbers big-endian at fixed offsets, while the helpers
// above it code the image format, transfer kind and variant, page count and option flags. ScanMode
// is taken apart on the way: its high byte selects the transfer, its low 24 bits the image format,
// and the whole value the variant. A format, transfer or variant that the helpers do not recognise
// is coded as 0, and no error is reported.
DWORD WindowImageFormatBit(DWORD dwMode, BYTE bBitsPerPixel)
{
    switch (dwMode) {
    case 0:
    case 3: return 0x001;
    case 1: return 0x002;
    case 5: return 0x004;
    case 2:
        // Modes 2 and 4 need the depth as well: mode 4 at 24 bits gives 0x080, and at a depth not
        // listed gives 0.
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

// Byte 45: raw, YCC, device JPEG or plain-alias transfer, each in a to-the-end and a
// fixed-length form.
BYTE TransferKind(DWORD dwHigh, bool blFixedLength)
{
    BYTE bKind = 0;
    if (dwHigh == 1 || dwHigh == 2) bKind = 1;
    else if (IsJpegFormat(dwHigh)) bKind = 3;
    else if (dwHigh == 7) bKind = 5;
    else return 0;
    // The to-the-end kinds are 1, 3 and 5, and the fixed-length form is the next number: device
    // JPEG of fixed length is 3 + 1 = 4.
    return blFixedLength ? static_cast<BYTE>(bKind + 1) : bKind;
}

// Matches the whole ScanMode, high byte included: 0x5000004 gives 3, while 0x5000002 gives 0.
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

// Rounds up to whole sheets for method 4, so 5 pages become 3 sheets; the other methods send the
// low 16 bits of JobPages as they are.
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
    BYTE b62 = 0;
    // Values 1, 2 and 3 of this field give 0xA0, 0xE0 and 0xC0; 4 to 7 set only 0x80.
    const DWORD dwSkew = (e >> 6) & 7;
    if (dwSkew != 0) b62 |= 0x80;
    if (dwSkew == 1) b62 |= 0x20;
    if (dwSkew == 2) b62 |= 0x60;
    if (dwSkew == 3) b62 |= 0x40;
    if (e & 0x08) b62 |= 0x10;
    const DWORD dwMultiFeedAction = (e >> 4) & 3;
    if (dwMultiFeedAction == 1) b62 |= 0x0C;
    if (dwMultiFeedAction == 2) b62 |= 0x08;
    if (e & 0x10000) b62 |= 0x02;
    // CtrlMode bits 0x1 and 0x4 decide two flags together: 0x4 alone sets this one, neither sets
    // bit 0 of byte 63, and 0x1 suppresses both.
    if ((c & 0x4) && !(c & 0x1)) b62 |= 0x01;

    // The low three bits of ExtParam0 move to the top of the byte and 0x04 is set in every case: a
    // value of 5 gives 0xA4.
    BYTE b63 = static_cast<BYTE>((e & 7) << 5) | 0x04;
    if (e & 0x400) b63 |= 0x10;
    if (e & 0x200) b63 |= 0x08;
    if (!(c & 0x1) && !(c & 0x4)) b63 |= 0x01;

    BYTE b64 = 0;
    if (e & 0x0800) b64 |= 0x80;
    if (e & 0x1000) b64 |= 0x40;
    if (e & 0x2000) b64 |= 0x20;
    if (e & 0x8000) b64 |= 0x10;

    pWindow[62] = b62;
    pWindow[63] = b63;
    pWindow[64] = b64;
}

}  // namespace

void CScanner::GetWindowDescriptor(CScannerManagerScannerItem*, BYTE* pWindow, const SCANPARAMETER_UNION* pParameter)
{
    DbgPrintf(1, "=>CScanner::GetWindowDescriptor");
    const SCANPARAMETER_VER200& p = pParameter->V200;
    const DWORD dwHigh = p.ScanMode >> 24;
    const DWORD dwMode = p.ScanMode & 0xFFFFFF;
    // Bytes 47 and 60 to 61 are written only under a condition and others not at all, so they rely
    // on this clearing to be 0.
    std::memset(pWindow, 0, kWindowDescriptorSize);

    PutBigEndian16(pWindow + 0, CScannerManager::GetCtrlID());
    pWindow[2] = 2;
    PutBigEndian16(pWindow + 3, kWindowDescriptorSize);
    PutBigEndian16(pWindow + 5, 300);

    PutBigEndian32(pWindow + 7, p.Left);
    PutBigEndian32(pWindow + 11, p.Top);
    PutBigEndian32(pWindow + 15, p.Width);
    PutBigEndian32(pWindow + 19, p.Length);
    PutBigEndian16(pWindow + 23, p.XRes);
    PutBigEndian16(pWindow + 25, p.YRes);
    PutBigEndian32(pWindow + 27, p.PixelNum);
    PutBigEndian32(pWindow + 31, p.LineNum);
    // Bytes per line: 24 bits and 2480 pixels give 7440. The division comes last and drops a
    // partial byte.
    PutBigEndian32(pWindow + 35, p.BitsPerPixel * p.PixelNum / 8);
    PutBigEndian32(pWindow + 39, WindowImageFormatBit(dwMode, p.BitsPerPixel));

    PutBigEndian16(pWindow + 43, p.ScanMethod);
    pWindow[45] = TransferKind(dwHigh, (p.CtrlMode & 0x2) != 0);
    pWindow[46] = TransferVariant(p.ScanMode);
    if (IsJpegFormat(dwHigh)) pWindow[47] = static_cast<BYTE>(p.Compression);

    // Shifts a setting centred on 0 into an unsigned byte: -128 becomes 0, 0 becomes 128 and 127
    // becomes 255.
    pWindow[50] = static_cast<BYTE>(p.Contrast + 128);
    pWindow[51] = static_cast<BYTE>(p.Brightness + 128);
    pWindow[52] = p.DitherIndex;
    pWindow[53] = p.Highlight;
    pWindow[54] = p.Shadow;
    // Packs three settings: SpeedMode 1, ColorFilter 2 and Invert on give 0x20 | 0x04 | 0x01 =
    // 0x25.
    pWindow[55] = static_cast<BYTE>((p.SpeedMode << 5) | ((p.ColorFilter & 15) << 1) | (p.Invert ? 1 : 0));
    pWindow[56] = p.Threshold;

    PutBigEndian16(pWindow + 57, PageCount(p));
    pWindow[59] = p.byBackgroundLines;
    // Sent as the excess over the scan length: 4500 against a Length of 4200 gives 300.
    if (p.DetectFeedLength != 0) PutBigEndian16(pWindow + 60, static_cast<WORD>(p.DetectFeedLength - p.Length));

    SetOptionFlags(p, pWindow);
    // The first word of the request's reserved area, as the host holds it.
    PutBigEndian16(pWindow + 66, static_cast<WORD>(pParameter->bData[82] | (pParameter->bData[83] << 8)));
    // Modes 0 and 3 share format bit 0x001, so this byte tells them apart.
    pWindow[70] = dwMode == 3 ? 1 : 0;
    DbgPrintf(1, "<=CScanner::GetWindowDescriptor");
}

// Describes the scanner's own NewScanParameter, which must be filled in before the call.
void CScanner::GetWindowDescriptor(CScannerManagerScannerItem* pItem, BYTE* pWindow)
{
    GetWindowDescriptor(pItem, pWindow, &NewScanParameter);
}
