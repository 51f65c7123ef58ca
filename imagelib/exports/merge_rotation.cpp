// Rotation table of the two-side merge.
#include "imagelib/exports/merge_rotation.h"

namespace {

// Works out the turn angles of a merged page from plain values, without touching an image. The
// per-side or sheet turn is chosen first, and a vertical merge then adds its half turns on top, so
// that order matters.
constexpr uint8_t kRearTurn90 = 0x02, kRearTurn270 = 0x04, kPerSide = 0x20, kFrontNoFlip = 0x40,
                  kVertical = 0x80;
constexpr uint8_t kPlainEngine = 0x10;  // AutoCrop

int32_t FixedTurn(uint8_t rotate)
{
    return rotate == 3 ? 90 : rotate == 4 ? 270 : 180;
}

}  // namespace

MergeRotation MergeRotationOf(uint8_t rotate, uint8_t merge2Side, uint8_t autoCrop,
                              std::optional<int32_t> frontDegrees, std::optional<int32_t> rearDegrees)
{
    // Bit 0x02 wins when 0x04 is set too.
    const int32_t base = (merge2Side & kRearTurn90) ? 90 : (merge2Side & kRearTurn270) ? 270 : 0;
    const bool perSide = merge2Side & kPerSide;
    MergeRotation r;
    r.rearRotateAngle = base;
    if (rotate >= 1 && rotate <= 5) r.doDeskew = 1;
    if (rotate == 2 && !perSide && frontDegrees) {
        r.getRotateAngle = 1;
        r.rotateAngle = -*frontDegrees;
    } else if (rotate == 2 && perSide) {
        r.getRotateAngle = (frontDegrees || rearDegrees) ? 1 : 0;
        r.frontRotateAngle = frontDegrees ? -*frontDegrees : 0;
        // Without a rear angle the base turn stays; a detected one replaces it, so base 90 with
        // 270 found gives -270.
        r.rearRotateAngle = rearDegrees ? -*rearDegrees : base;
    } else if (rotate >= 3 && rotate <= 5) {
        r.getRotateAngle = 1;
        (perSide ? r.frontRotateAngle : r.rotateAngle) = FixedTurn(rotate);
    }
    if (!(merge2Side & kVertical)) return r;
    const int32_t sheetTurn = r.getRotateAngle ? 180 : 0;
    if (perSide) {
        r.frontVerticalNoFlip = 1;
        if (autoCrop & kPlainEngine) r.rotateAngle += sheetTurn;
    } else if (merge2Side & kFrontNoFlip) {
        r.rotateAngle += sheetTurn;
        r.frontVerticalNoFlip = 1;
    } else {
        // Rotate 3 with merge2Side 0x82 ends with front 180, rear 90 + 180 = 270 and sheet 90 +
        // 180 = 270.
        r.frontRotateAngle += 180;
        r.rearRotateAngle += 180;
        r.rotateAngle += sheetTurn;
    }
    return r;
}
