// Owner setters, descriptor initialisers and the angle constants.
#include "imagelib/toolkit/records.h"

namespace {
// All fields are zero until zrInitAngleConstants has run, and zrAngleConstants does not start it,
// so initialisation has to come first.
ZRAngleConstants g_angles{};
}  // namespace

// The image and its embedded buffer descriptor get the same tag and kind, which keeps the two
// records of ownership in step.
void zrImageSetOwner(ZRImage* image, ZROwnerTag tag, uint32_t kind)
{
    image->pOwnerTag = tag;
    image->iStorageKind = kind;
    zrBufSetOwner(&image->zr_s_Buf, tag, kind);
}

void zrBufSetOwner(ZRBuf* buf, ZROwnerTag tag, uint32_t kind)
{
    buf->pOwnerTag = tag;
    buf->iStorageKind = kind;
}

// Only fills in the descriptor: nothing is allocated, copied or released, so a block it held
// before must be dealt with first.
void zrInitBuf(ZRBuf* buf, void* data, int32_t capacity, int32_t count, ZROwnerTag tag,
               int32_t kind)
{
    buf->cpBuf = data;
    buf->iBufSize = capacity;
    buf->iDataNumber = count;
    buf->pOwnerTag = tag;
    buf->iStorageKind = uint32_t(kind);
}

void zrInitSignal(ZRSignal* signal, double* data, int32_t capacity, int32_t count,
                  const double* scale, const double* low, const double* high, int32_t normMode,
                  ZROwnerTag tag, int32_t kind)
{
    signal->dpBuf = data;
    signal->iBufSize = capacity;
    signal->iDataNumber = count;
    signal->pOwnerTag = tag;
    signal->iStorageKind = uint32_t(kind);
    // The three pointers are dereferenced unconditionally and must not be null; later changes to
    // those variables do not reach the signal.
    signal->dScale = *scale;
    signal->dLow = *low;
    signal->dHigh = *high;
    signal->iNormMode = normMode;
}

const ZRAngleConstants& zrAngleConstants() { return g_angles; }

void zrInitAngleConstants()
{
    // Repeated calls stop here and leave the values as they are.
    if (g_angles.initialised) return;
    g_angles.initialised = 1;
    g_angles.degToRad = 0.017453292519943295;
    g_angles.radToDeg = 57.29577951308232;
    g_angles.pi = 3.141592653589793;
}
