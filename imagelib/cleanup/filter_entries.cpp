// fBlur, fSharpen and fUnsharpMask: argument checks, destination, worker call and the
// mapping of its code.
#include <climits>
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/filter_entries.h"
#include "imagelib/cleanup/filter_settings.h"
#include "imagelib/cleanup/filter_workers.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

// Runs the three page filters through one shared path. Each public function packs its arguments
// into EntryArgs and calls RunEntry, which logs them, has CheckEntry refuse bad values, provides a
// destination if the caller has none, and then copies the page or lets CallWorker run the filter.
// CallWorker turns the strength into the worker's own amounts, and MapWorkerCode turns the
// worker's code into a message and status pair. A destination allocated here belongs to the caller
// on success and is freed again on failure.
void* fAllocateRetryExt(void* block, uint64_t size) { return AllocateMemory(block, size, 0); }
void* fAllocateRetry(void* block, uint64_t size) { return AllocateMemoryInternal(block, size, 0); }

int FilterRadiusFor(int64_t xResolution, int64_t yResolution)
{
    // The average is rounded up to a multiple of 200 before the radius is taken: 200 dpi gives 3,
    // 201 and 300 give 4, and 1000 or more gives 7. An average of zero or less counts as 200.
    int64_t average = (xResolution + yResolution) >> 1;
    int64_t rounded = 200 * ((average + 199) / 200);
    if (rounded <= 0) rounded = 200;
    int64_t radius = rounded / 200 + 2;
    return int(radius < 7 ? radius : 7);
}

namespace {

enum class Family { Blur, Sharpen, Unsharp };

struct EntryArgs {
    const uint8_t* src;
    uint8_t** dst;
    int64_t bits;
    uint64_t sequence;
    int64_t width, height, bytesPerLine, xRes, yRes;
};

void LogArguments(const char* name, const EntryArgs& a, const char* strengthName, int strength,
                  const int64_t* pStatus)
{
    // Runs before the checks, so pointers are printed but not followed, and 64-bit values are cut
    // to int for the log.
    constexpr uint32_t L = kLogCleanupEntry;
    MDBG(L, "", "", "[%s:%d] %s In\n", "filter_entries.cpp", __LINE__, name);
    MDBG(L, "", "", "[%s:%d] %s In: pSrc=%p\n", "filter_entries.cpp", __LINE__, name, static_cast<const void*>(a.src));
    MDBG(L, "", "", "[%s:%d] %s In: pDst=%p\n", "filter_entries.cpp", __LINE__, name, static_cast<void*>(a.dst));
    MDBG(L, "", "", "[%s:%d] %s In: lBitsPerPixel=%d\n", "filter_entries.cpp", __LINE__, name, int(a.bits));
    MDBG(L, "", "", "[%s:%d] %s In: lChannelSeq=%d\n", "filter_entries.cpp", __LINE__, name, int(a.sequence));
    MDBG(L, "", "", "[%s:%d] %s In: lWidth=%d\n", "filter_entries.cpp", __LINE__, name, int(a.width));
    MDBG(L, "", "", "[%s:%d] %s In: lHeight=%d\n", "filter_entries.cpp", __LINE__, name, int(a.height));
    MDBG(L, "", "", "[%s:%d] %s In: lBytesPerLine=%d\n", "filter_entries.cpp", __LINE__, name, int(a.bytesPerLine));
    MDBG(L, "", "", "[%s:%d] %s In: lXResolution=%d\n", "filter_entries.cpp", __LINE__, name, int(a.xRes));
    MDBG(L, "", "", "[%s:%d] %s In: lYResolution=%d\n", "filter_entries.cpp", __LINE__, name, int(a.yRes));
    MDBG(L, "", "", "[%s:%d] %s In: %s=%d\n", "filter_entries.cpp", __LINE__, name, strengthName, strength);
    MDBG(L, "", "", "[%s:%d] %s In: pStatus=%p\n", "filter_entries.cpp", __LINE__, name, static_cast<const void*>(pStatus));
}

ImageResult MapWorkerCode(int code)
{
    // Zero and positive codes count as success. Negative codes other than -10 and -9, such as -2
    // for a bad parameter, are reported as illegal data.
    if (code >= 0) return {SS_SUCCESS, ERR_NONE};
    switch (code) {
    case -10: return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    case -9: return {SS_LOWMEMORY, ERR_LOWMEMORY};
    default: return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    }
}

// Steps 1-7 of an entry: the refusals before anything is written.
ImageResult CheckEntry(const EntryArgs& a, unsigned strength)
{
    // The order decides which code a caller sees when several arguments are bad. Width is limited
    // to the int range before it is multiplied by the bit depth, so that product fits in 64 bits.
    // A 24-bit row of 10 pixels needs at least 30 bytes.
    if (!a.src || !a.dst) return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    if (a.bits != 8 && a.bits != 24 && a.bits != 32) return {SS_NOTSUPPORT, ERR_BADSCANMODE};
    // Sizes beyond the workers' int range are refused like any other bad size.
    if (a.height < 1 || a.width < 1 || a.width > INT_MAX || a.height > INT_MAX ||
        a.bytesPerLine > INT_MAX || a.bytesPerLine < (a.bits * a.width + 7) / 8)
        return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    if (strength > 15) return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    if (a.sequence > 5) return {SS_NOTSUPPORT, ERR_BADSCANMODE};
    return {SS_SUCCESS, ERR_NONE};
}

int CallWorker(Family family, const EntryArgs& a, uint8_t* dst, unsigned strength, int radius)
{
    // The casts cannot lose value because CheckEntry has limited the sizes and the sequence.
    // Source and destination share one row step.
    const int channels = int(a.bits / 8), w = int(a.width), h = int(a.height), step = int(a.bytesPerLine);
    const int seq = int(a.sequence);
    const bool one = channels == 1;
    switch (family) {
    case Family::Blur: {
        // Strengths 1 to 15 give amounts 16 to 100; strength 0 does not get here because RunEntry
        // copies the page instead.
        unsigned amount = 6 * strength + 10;
        return one ? KZFBlur_8u_C1(a.src, dst, seq, 8, 1, w, h, step, step, kFilterWeighted, radius, amount)
                   : KZFBlur_8u_C3(a.src, dst, seq, 8, channels, w, h, step, step, kFilterWeighted, radius, amount);
    }
    case Family::Sharpen: {
        // Strengths 1 to 15 give amounts 25 to 375.
        unsigned amount = 25 * strength;
        return one ? KZFSharpen_8u_C1(a.src, dst, seq, 8, 1, w, h, step, step, kFilterWeighted, radius, amount)
                   : KZFSharpen_8u_C3(a.src, dst, seq, 8, channels, w, h, step, step, kFilterWeighted, radius, amount);
    }
    case Family::Unsharp:
    default: {
        // The amount is only off or 80; among strengths 1 to 15 the threshold alone makes the
        // difference.
        int amount = strength >= 1 ? 80 : 0;
        // Multiplying before the integer division keeps the steps: strength 1 gives 27, 2 gives 25
        // and 15 gives 3.
        int threshold = 28 - int(5 * strength / 3);
        return one ? KZFUnsharpMask_8u_C1(a.src, dst, seq, 8, 1, w, h, step, step, kFilterWeighted, radius,
                                          threshold, amount)
                   : KZFUnsharpMask_8u_C3(a.src, dst, seq, 8, channels, w, h, step, step, kFilterWeighted,
                                          radius, threshold, amount);
    }
    }
}

int64_t RunEntry(Family family, const char* name, const char* strengthName, const EntryArgs& a,
                 uint8_t strength, int64_t* pStatus)
{
    LogArguments(name, a, strengthName, strength, pStatus);
    // Without a place for the status the call ends before the destination is allocated or written.
    if (!pStatus) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!\n", "filter_entries.cpp", __LINE__, name);
        return SS_BITSUNSUPPORTED;
    }
    ImageResult r = CheckEntry(a, strength);
    const int radius = FilterRadiusFor(a.xRes, a.yRes);
    // Records who owns the block, so that the failure path frees only what was allocated here.
    bool allocated = false;
    if (r.msg == SS_SUCCESS && !*a.dst) {
        uint64_t size = uint64_t(a.height) * uint64_t(a.bytesPerLine);
        *a.dst = static_cast<uint8_t*>(fAllocateRetryExt(nullptr, size));
        if (*a.dst) allocated = true;
        else r = {SS_LOWMEMORY, ERR_LOWMEMORY};
    }
    if (r.msg == SS_SUCCESS) {
        // Strength 0 means an unchanged page for blur and sharpen. Unsharp still calls its worker,
        // with amount 0.
        if (strength == 0 && family != Family::Unsharp) {
            // Whole rows, but the last one ends at its last pixel: a page placed inside
            // its rows (x > 0) has no padding after that.
            const size_t rowBytes = size_t(a.width) * size_t(a.bits / 8);
            // For 5 rows of 10 pixels at 24 bits and 32 bytes per line, this is 4 x 32 + 30 = 158
            // bytes.
            const size_t bytes = a.height > 0 ? size_t(a.height - 1) * size_t(a.bytesPerLine) + rowBytes : 0;
            // Working in place needs no copy; memmove also allows source and destination to
            // overlap in part.
            if (*a.dst != a.src) std::memmove(*a.dst, a.src, bytes);
        } else {
            r = MapWorkerCode(CallWorker(family, a, *a.dst, strength, radius));
        }
    }
    if (r.msg != SS_SUCCESS) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!\n", "filter_entries.cpp", __LINE__, name);
        if (allocated) {
            // The pointer is reset after the release so that the caller does not keep the address
            // of a freed block.
            FreeMemory(*a.dst);
            *a.dst = nullptr;
        }
        // The destination pointer itself may be what CheckEntry refused, so it is tested before
        // being followed.
        if (a.dst)
            MDBG(kLogCleanupEntry, "", "", "[%s:%d] %s Out: *pDst=%p\n", "filter_entries.cpp", __LINE__, name,
                 static_cast<void*>(*a.dst));
    }
    *pStatus = r.status;
    MDBG(kLogCleanupEntry, "", "", "[%s:%d] %s Out: *pStatus=%d\n", "filter_entries.cpp", __LINE__, name,
         int(r.status));
    MDBG(kLogCleanupEntry, "", "", "[%s:%d] %s MSGOut: %d\n", "filter_entries.cpp", __LINE__, name, int(r.msg));
    return r.msg;
}

}  // namespace

// Relies on the parameter names in F_ENTRY_ARGS and on the field order of EntryArgs. The
// initialiser is positional, so reordering fields of similar type would swap values without an
// error.
#define F_ENTRY_VALUES EntryArgs{pSrc, pDst, lBitsPerPixel, lChannelSeq, lWidth, lHeight, lBytesPerLine, lXResolution, lYResolution}

int64_t fBlur(F_ENTRY_ARGS, uint8_t byFilter, int64_t* pStatus)
{
    return RunEntry(Family::Blur, "fBlur", "byFilter", F_ENTRY_VALUES, byFilter, pStatus);
}

int64_t fSharpen(F_ENTRY_ARGS, uint8_t byFilter, int64_t* pStatus)
{
    return RunEntry(Family::Sharpen, "fSharpen", "byFilter", F_ENTRY_VALUES, byFilter, pStatus);
}

// The sensitivity takes the place of the strength: a higher value lowers the worker's threshold.
int64_t fUnsharpMask(F_ENTRY_ARGS, uint8_t bySensitivity, int64_t* pStatus)
{
    return RunEntry(Family::Unsharp, "fUnsharpMask", "bySensitivity", F_ENTRY_VALUES, bySensitivity, pStatus);
}
