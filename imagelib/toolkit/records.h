// The toolkit's shared vocabulary: result codes, owner tags, pools and storage kinds,
// the buffer descriptors, small value records, the image object and the angle unit.
// Integer angles are millidegrees (180000 = 180 degrees), taken modulo 180000; the
// band 45000..134999 is steep and operations that walk along an angle swap rows and
// columns there.
#pragma once

#include <cstdint>

using ZRResult = int32_t;
enum : ZRResult {
    ZR_SUCCESS = 0,
    ZR_ERR_FIT = -1,          // fewer than two points, or an unknown fit type
    ZR_ERR_NOMEM = -2,
    ZR_ERR_STATE = -3,        // a list not ready, or a depth the operation does not handle
    ZR_ERR_PARAM = -4,
    ZR_ERR_EMPTY = -5,        // nothing to do (also a dump that is switched off)
    ZR_ERR_ZERO = -6,         // a transform's reference magnitude is zero
    ZR_ERR_RANGE = -11,
    ZR_ERR_FLAT = -12,
    ZR_ERR_SMALLBUF = -13,
    ZR_ERR_FILE = -15,
    ZR_ERR_ICONVOPEN = -17,
    ZR_ERR_ICONV = -18,
    ZR_ERR_DISABLED = -20,
    ZR_ERR_STARTPIXEL = -24,
};

// Names the owner of a tracked block; every allocating operation has a tag of its own.
using ZROwnerTag = uint64_t;
constexpr ZROwnerTag ZR_OWNER_ALL = 0;        // zrFreeOwner only: the whole pool
constexpr ZROwnerTag ZR_OWNER_THREAD = 1;     // the calling thread's long-lived blocks
constexpr ZROwnerTag ZR_OWNER_UNTRACKED = 2;  // plain AllocateMemory blocks

// A tag unique to an operation: the address of a static of its own.
#define ZR_OWN_TAG() \
    ([] { static const char anchor = 0; return ZROwnerTag(reinterpret_cast<uintptr_t>(&anchor)); }())

constexpr int32_t kZrPoolCount = 3;  // 0 orientation, 1 form lines, 2 resolution analysis

constexpr uint32_t ZR_STORAGE_TRACKED = 1;
constexpr uint32_t ZR_STORAGE_PLAIN = 2;

struct ZRBuf {
    void* cpBuf;
    int32_t iBufSize;     // bytes
    int32_t iDataNumber;  // elements in use, in the user's unit
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
};

struct ZRSignal {
    double* dpBuf;
    int32_t iBufSize;
    int32_t iDataNumber;
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
    double dScale;
    double dLow;
    double dHigh;
    int32_t iNormMode;
};

struct ZRComplex {
    double dRe, dIm;
};

struct ZRCentroid {
    uint32_t iValid;
    int32_t iScale;
    double dX, dY;
    int32_t iScaledX, iScaledY;
};

struct ZRPoint {
    int32_t x, y;
};

struct ZRPointD {
    double x, y;
};

struct ZRImage {
    uint8_t* ucpData;
    int32_t iWidth;
    int32_t iHeight;
    uint16_t usXResolution;
    uint16_t usYResolution;
    uint8_t ucBitsPerPixel;
    int32_t iBytesPerLine;
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;  // other than 1 and 2: the caller's block, never reallocated
    ZRBuf zr_s_Buf;
};

// Inclusive bounds.
struct ZRRect {
    int32_t iLeft, iRight, iTop, iBottom;
};

// The result of a component fill; it begins with the bounds of a ZRRect.
struct ZRComponent {
    int32_t iLeft, iRight, iTop, iBottom;
    int32_t iPixelCount;
    int32_t iWidth, iHeight;
};

void zrImageSetOwner(ZRImage* image, ZROwnerTag tag, uint32_t kind);
void zrBufSetOwner(ZRBuf* buf, ZROwnerTag tag, uint32_t kind);
void zrInitBuf(ZRBuf* buf, void* data, int32_t capacity, int32_t count, ZROwnerTag tag,
               int32_t kind);
// The three doubles are read through their addresses at the time of the call.
void zrInitSignal(ZRSignal* signal, double* data, int32_t capacity, int32_t count,
                  const double* scale, const double* low, const double* high, int32_t normMode,
                  ZROwnerTag tag, int32_t kind);

// pi/180, 180/pi and pi, set once.
struct ZRAngleConstants {
    double degToRad, radToDeg, pi;
    uint32_t initialised;
};
const ZRAngleConstants& zrAngleConstants();
void zrInitAngleConstants();
