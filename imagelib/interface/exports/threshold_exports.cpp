// lThreshold: adaptive binarisation of a gray or colour page into the caller's buffer.
#include <exception>
#include <new>

#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/interface/services/logger.h"
#include "imagelib/interface/services/nidata.h"
#include "imagelib/interface/services/result_codes.h"
#include "imagelib/threshold/orvel.h"

// pDes: address of the caller's output buffer, at least OutImage.BW.BytesPerLine x
// InImage.Line bytes (BytesPerLine 0: Pixel / 8); it may be pSrc itself. Without Group 4
// output it is neither allocated nor released. With OutImage.BW.Compression 1 (TIFF) or
// 2 (bare code) the 1-bit result is coded and *pDes replaced by a block of the library
// allocator holding the code (the old block is released with FreeMemory, so it must come
// from the library allocator too), its size in the G4 size bytes. pExtra is not read.
// Returns the engine's message, with *pStatus:
//   -4007 / -1018  pSrc, pDes or *pDes NULL
//   -4003 / -1006  a black-and-white ScanMode; -4003 / -1008 no gray or colour bit
//   -4003 / -1013  pNi NULL (nothing else is written; no status without pStatus)
//   the engine's codes otherwise (0 / 0 on success), then the encoder's message (its
//   failures -4001 / -1012 memory, -4002 / -1014 a code too large for the size bytes).
//   On failure *pDes is unchanged.
extern "C" int64_t lThreshold(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/,
                              int64_t* pStatus)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    ImageResult r{SS_SUCCESS, ERR_NONE};
    if (!pNi || !pStatus)
        r = {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    else if (!pSrc || !pDes || !*pDes)
        r = {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    else if (ColorModeOf(pNi->InImage.ScanMode) <= kModeBW)
        r = {SS_BITSUNSUPPORTED, ERR_BADSCANMODE};
    else if (!(pNi->InImage.ScanMode & kModeGrayOrColorBits))
        r = {SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED};
    if (r.msg != SS_SUCCESS) {
        if (pStatus)
            *pStatus = r.status;
        MDBG(kLogExport, "", "", "[%s:%d] %s Out=%d\n", VELTRO_HERE, static_cast<int>(r.msg));
        return r.msg;
    }

    *pStatus = ERR_NONE;
    int64_t msg;
    try {
        msg = DoOrvel(static_cast<uint8_t*>(*pDes), static_cast<const uint8_t*>(pSrc), pNi,
                      pNi->InImage.Line, pStatus, 0);
        const uint8_t form = pNi->OutImage.BW.Compression;
        if (msg == SS_SUCCESS && (form == 1 || form == 2)) {
            msg = SaveBWToG4Tiff(static_cast<const uint8_t*>(*pDes), &pNi->OutImage.ImageWidth,
                                 &pNi->OutImage.ImageHeight, pNi->OutImage.BW.BytesPerLine,
                                 pNi->InImage.XRes, pNi->InImage.YRes, pNi, pDes);
            if (msg != SS_SUCCESS)
                *pStatus = msg == SS_LOWMEMORY ? ERR_LOWMEMORY : msg == SS_NOTSUPPORT ? ERR_NOTSUPPORT : ERR_BADVALUE;
        }
    } catch (const std::bad_alloc&) {
        msg = SS_LOWMEMORY;
        *pStatus = ERR_LOWMEMORY;
    } catch (...) {
        msg = SS_UNKNOWNFAIL;
        *pStatus = ERR_UNKNOWNFAIL;
    }
    MDBG(kLogExport, "", "", "[%s:%d] %s Out=%d\n", VELTRO_HERE, static_cast<int>(msg));
    return msg;
}
