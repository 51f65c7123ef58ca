// The bridge's operations: each takes the library lock, writes its two trace lines and
// passes the call through.
#include "driver/pipeline/bridge/veltro_bridge.h"

#include <mutex>

#include "driver/pipeline/bridge/driver_veltro_exports.h"
#include "driver/support/debug_log.h"
#include "imagelib/services/allocator.h"
#include "veltro/jpeg_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "imagelib/jpegcrop/crop_mode.h"

// Puts a single process-wide mutex around the driver's calls into the image library. The codec and
// free calls go through Traced, which adds the trace lines; start-up and shutdown take the lock
// themselves. CreateVeltroBridge must succeed before the codec is called through this pointer, and
// DeleteVeltroBridge sets it back to null.
CVeltro* pVeltro = nullptr;

namespace {

std::mutex& LibraryLock()
{
    // Built on first use and shared by all CVeltro instances. The mutex is not recursive, so code
    // that holds it must not call another CVeltro operation.
    static std::mutex lock;
    return lock;
}

// Runs one library call under the lock between its "=>" and "<=" trace lines.
template <typename Call>
auto Traced(const char* pszName, Call call)
{
    // Written before the lock is taken, so the time between the two lines includes waiting for
    // another thread's call, and the lines of two threads can mix.
    DbgPrintf(1, "=> Vitre image - %s", pszName);
    std::lock_guard<std::mutex> guard(LibraryLock());
    auto result = call();
    DbgPrintf(1, "<= Vitre image - %s", pszName);
    return result;
}

}  // namespace

CVeltro::~CVeltro()
{
    std::lock_guard<std::mutex> guard(LibraryLock());
    TerminateLib();
}

bool CVeltro::Initialize()
{
    DbgPrintf(1, "*** Use Veltro static library.");
    std::lock_guard<std::mutex> guard(LibraryLock());
    // The driver passes its pages through the JPEG crop uncropped.
    jpgKZSetDriverCropMode(true);
    int64_t lRet = InitializeLib(nullptr);
    // Has to follow InitializeLib, whose first call clears the debug word and would undo the level
    // set here. Level 4 gives 0, level 5 gives 5.
    if (lRet == 0) lRet = SetDebugMode(gdwDebugLevel > 4 ? gdwDebugLevel : 0, szSavePath);
    if (lRet != 0) {
        DbgPrintf(1, "*** Veltro initialize fail lRet = %d", static_cast<int>(lRet));
        return false;
    }
    return true;
}

void CVeltro::Terminate()
{
    std::lock_guard<std::mutex> guard(LibraryLock());
    TerminateLib();
}

int64_t CVeltro::Vitre_JpegDecoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJpegSize,
                                   int64_t* pStatus)
{
    return Traced("JpegDecoder", [&] { return JpegDecoder(pSrc, pDes, pNi, pulJpegSize, pStatus); });
}

int64_t CVeltro::Vitre_JpegEncoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJFIFSize,
                                   int64_t* pStatus)
{
    return Traced("JpegEncoder", [&] { return JpegEncoder(pSrc, pDes, pNi, pulJFIFSize, pStatus); });
}

int64_t CVeltro::Vitre_JpegCrop(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize,
                                int64_t* pStatus, uint64_t ulJFIFSize, int64_t* plDesStripHeight)
{
    return Traced("JpegCrop", [&] {
        return JpegCrop(pSrc, pDes, pNi, pulDesJFIFSize, pStatus, ulJFIFSize, plDesStripHeight);
    });
}

int64_t CVeltro::Vitre_JpegCropCont(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize,
                                    int64_t* pStatus, uint64_t ulJFIFSize, const void* pSrcRequest,
                                    uint64_t ulSrcRequestJFIFSize, int64_t lSrcRequestLines,
                                    int64_t* plDesStripHeight)
{
    return Traced("JpegCropCont", [&] {
        return JpegCropCont(pSrc, pDes, pNi, pulDesJFIFSize, pStatus, ulJFIFSize, pSrcRequest, ulSrcRequestJFIFSize,
                            lSrcRequestLines, plDesStripHeight);
    });
}

// Takes the same lock, so a free waits until a running decode or encode ends.
int64_t CVeltro::Vitre_JFreeMemory(void* pBuffer)
{
    return Traced("FreeMemory", [&] { return FreeMemory(pBuffer); });
}

// Removes an earlier bridge first, so a repeated start-up does not leak it.
bool CreateVeltroBridge()
{
    DeleteVeltroBridge();
    pVeltro = new CVeltro();
    if (pVeltro->Initialize()) return true;
    DeleteVeltroBridge();
    return false;
}

// The library is terminated twice, here and in the destructor: a count of 1 drops to 0, then stays
// there.
void DeleteVeltroBridge()
{
    if (!pVeltro) return;
    pVeltro->Terminate();
    delete pVeltro;
    pVeltro = nullptr;
}
