// The driver library's own lifecycle, debug and version exports of the image library,
// its Exif-reading decoder and its pass-through crop calls. In the driver the JPEG codec
// is the library's only engine, and no debug images or raw dumps are written.
#include "driver/pipeline/bridge/driver_veltro_exports.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "veltro/jpeg_exports.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpegcrop/crop_jobs.h"
#include "driver/build_identity.h"

namespace {

constexpr uint32_t kDriverLogLevel = 0x80000001;

// nKZSetDebugMode.
bool blDebugSettingsMade = false;

// The driver writes no debug images or raw dumps of the library: their bit never
// reaches the library's debug word.
void StoreDebugWord(uint32_t word) { SetDebugLevel(word & ~kDebugImages); }

void ResetCodec()
{
    jpgEncoderStop();
    jpgDecoderStop();
    jpgKZReset(nullptr, 1);
    jpgReset(nullptr, 1);
}

}  // namespace

bool VeltroDebugSettingsMade() { return blDebugSettingsMade; }

extern "C" int64_t InitializeLib(const char*)
{
    // The older build writes no library log: each call clears the debug word.
    if (qvlld::IsOlderBuild()) StoreDebugWord(0);
    if (blDebugSettingsMade) MDBG(kDriverLogLevel, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    const int32_t old = GetInitializeStatus();
    SetInitializeStatus(old < 0 ? 1 : old + 1);
    if (old > 0) {
        MDBG(kDriverLogLevel, "", "", "[%s:%d] %s Out: Success, KZInitializeCount = %d\n", VELTRO_HERE,
             GetInitializeStatus());
        return 0;
    }
    if (!blDebugSettingsMade) {
        StoreDebugWord(0);
        blDebugSettingsMade = true;
        MDBG(kDriverLogLevel, "", "", "[%s:%d] %s In...Set debug info.\n", VELTRO_HERE);
    }
    MDBG(kDriverLogLevel, "", "", "[%s:%d] %s Reset the algorithms (JPG) state. nKZInitializeCount = %d\n",
         VELTRO_HERE, GetInitializeStatus());
    MDBG(kDriverLogLevel, "", "", "[%s:%d] %s JPG Library Version: %s\n", VELTRO_HERE, qvlld::DriverVersionText());
    ResetCodec();
    MDBG(kDriverLogLevel, "", "", "[%s:%d] %s Out: Success, KZInitializeCount = %d\n", VELTRO_HERE,
         GetInitializeStatus());
    return 0;
}

extern "C" int64_t TerminateLib()
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In: TerminateLib\n", VELTRO_HERE);
    int32_t count = GetInitializeStatus();
    if (count > 0) SetInitializeStatus(--count);
    if (count <= 0) ResetCodec();
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: TerminateLib, nKZInitializeCount = %d\n", VELTRO_HERE, count);
    if (count == 0 && (GetDebugLevel() & kDebugMemoryStats)) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: Current memory usage: %u\n", VELTRO_HERE, MemoryUsage_Current());
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: Maximum memory usage: %u\n", VELTRO_HERE, MemoryUsage_Max());
        MemoryUsage_Reset();
    }
    return 0;
}

extern "C" int64_t SetDebugMode(uint32_t level, const char* path)
{
    StoreDebugWord(level);
    const size_t len = path ? std::strlen(path) : 0;
    if (len == 0) {
        SetDebugPath("./");
    } else {
        // A path that does not fit leaves no debug folder: nothing is written.
        char folder[kDebugPathMax];
        const int n = std::snprintf(folder, sizeof folder, "%s%s", path, path[len - 1] == '/' ? "" : "/");
        const bool fits = n > 0 && n < static_cast<int>(sizeof folder);
        SetDebugPath(fits ? folder : nullptr);
        // The library's log may hold page facts: only its owner may read the folder.
        if (fits && level != 0) mkdir(folder, 0700);
    }
    if (!qvlld::IsOlderBuild()) blDebugSettingsMade = true;
    MDBG(kDriverLogLevel, "", "", "[%s:%d] %s JPG Library Version: %s\n", VELTRO_HERE, qvlld::DriverVersionText());
    return 0;
}

extern "C" int64_t IdentifyProductSetting(const char*, void*, int64_t* pStatus)
{
    if (pStatus) *pStatus = 0;
    MDBG(kDriverLogLevel, "", "", "[%s:%d] %s Bypass\n", VELTRO_HERE);
    return 0;
}

extern "C" int32_t GetVeltroVersion(int32_t size, char* buffer)
{
    if (!buffer || size < 1) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    const size_t length = std::strlen(qvlld::DriverVersionText());
    const size_t n = length < static_cast<size_t>(size) ? length : static_cast<size_t>(size);
    std::memcpy(buffer, qvlld::DriverVersionText(), n);
    return static_cast<int32_t>(n);
}

extern "C" int64_t JpegDecoderEXIF(const void* pSrc, void** pDes, NIDATA* pNi, char* pExif, uint64_t* pulJpegSize,
                                   int64_t* pStatus)
{
    MDBG(kDriverLogLevel, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    int64_t status = 0;
    int64_t msg = JpegDecoder(pSrc, pDes, pNi, pulJpegSize, &status);
    if (msg == 0 && pSrc && pulJpegSize && pExif)
        msg = jpgReadEXIFImageInfo(static_cast<const uint8_t*>(pSrc), *pulJpegSize, reinterpret_cast<EXIFInfo*>(pExif),
                                   &status);
    if (pStatus) *pStatus = status;
    MDBG(kDriverLogLevel, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", VELTRO_HERE, static_cast<int>(msg),
         static_cast<int>(status));
    return msg;
}

// Crop and deskew do nothing in the driver: the page keeps its size. They live in this
// object so that they come along with the bridge, ahead of the codec's crop jobs in a
// static link.
#include "imagelib/jpegcrop/crop_passthrough_exports.inc"
#include "imagelib/jpegcrop/crop_cont_passthrough_exports.inc"
