/*
 * Builds a static table that describes fields of an NIDATA by name, byte offset, size, signedness
 * and kind, so that callers can walk the record and read or write one field at a time without
 * naming it in code. The macros derive most of an entry from a member path at compile time.
 * RecordFields hands out the finished table, and Get and Set use an entry's offset and size to
 * copy raw bytes out of or into a record the caller owns. Both copies rely on a little-endian
 * host, where the low bytes of an integer come first.
 */
#include "record_fields.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace {

// Picks the kind from the member's declared type: a pointer gives kPointer, an array kText, the
// rest kNumber. T must not be a reference to a pointer or array, since both traits are false for
// references.
template <class T>
constexpr RecordField::Kind KindOf()
{
    return std::is_pointer_v<T> ? RecordField::kPointer : std::is_array_v<T> ? RecordField::kText : RecordField::kNumber;
}

}  // namespace

// The initializers follow RecordField's member order, so a member inserted in the struct must be
// inserted here too. Signedness is asked of the bare element type: decltype of a subscripted path
// such as RefSkewAngle[0] is a reference, and is_signed_v is false for references and arrays.
#define FIELD_SIZING(path, kind, sizes)                                                                      \
    RecordField                                                                                              \
    {                                                                                                        \
        #path, offsetof(NIDATA, path), sizeof(std::declval<NIDATA&>().path),                                 \
            std::is_signed_v<std::remove_all_extents_t<std::remove_reference_t<decltype(std::declval<NIDATA&>().path)>>>, kind, sizes \
    }
#define FIELD_OF(path, kind) FIELD_SIZING(path, kind, false)
// The unparenthesized member access makes decltype yield the declared type, so arrays and pointers
// reach KindOf as themselves.
#define FIELD(path) FIELD_OF(path, KindOf<decltype(std::declval<NIDATA&>().path)>())
#define SIZING(path) FIELD_SIZING(path, RecordField::kNumber, true)
// The kind is named by hand here and in the next two, because the type alone would give kNumber.
#define RES(path) FIELD_SIZING(path, RecordField::kResolution, true)
#define WIDTH(path) FIELD_SIZING(path, RecordField::kWidth, true)
#define STRIDE(path) FIELD_SIZING(path, RecordField::kStride, true)

int64_t RecordField::Get(const NIDATA& ni) const
{
    // Zeroed first, as a field narrower than 8 bytes fills only the low end.
    uint64_t raw = 0;
    std::memcpy(&raw, reinterpret_cast<const uint8_t*>(&ni) + offset, size < 8 ? size : 8);
    // Copies the sign bit upward: a 2-byte -2 is read as 0xFFFE, bit 15 is set, and OR-ing ones
    // from bit 16 up gives -2 in 64 bits. The size test also keeps the shift below 64, which would
    // be undefined.
    if (size < 8 && isSigned && (raw >> (8 * size - 1)) & 1) raw |= ~uint64_t(0) << (8 * size);
    return int64_t(raw);
}

// Keeps only the bytes that fit, with no range check: 70000 (0x11170) set in a 2-byte field leaves
// 0x1170, or 4464. In a field longer than 8 bytes, those past the eighth stay as they were.
void RecordField::Set(NIDATA& ni, int64_t v) const
{
    std::memcpy(reinterpret_cast<uint8_t*>(&ni) + offset, &v, size < 8 ? size : 8);
}

// The table lives until the program ends and is not the caller's to free. count is written
// unconditionally, so it must not be null.
const RecordField* RecordFields(size_t* count)
{
    // RefSkewAngle and HalftoneSize are entered element by element, since FIELD on the whole array
    // would class it as kText.
    static const RecordField all[] = {
        FIELD(Size),
        FIELD(Model),
        FIELD(InImage.ScanType),
        FIELD(InImage.ScanMode),
        SIZING(InImage.BitsPerPixel),
        FIELD(InImage.SamplePerPixel),
        SIZING(InImage.x),
        SIZING(InImage.y),
        WIDTH(InImage.Pixel),
        SIZING(InImage.Line),
        FIELD(InImage.CurPages),
        SIZING(InImage.ScanTypeMaxWidth),
        RES(InImage.XRes),
        RES(InImage.YRes),
        STRIDE(InImage.BytesPerLine),
        FIELD(InImage.ColorFilter),
        FIELD(InImage.BackgroundColor),
        FIELD(InImage.EOPGap),
        FIELD_OF(InImage.RefSkewAngle[0], RecordField::kNumber),
        FIELD_OF(InImage.RefSkewAngle[1], RecordField::kNumber),
        FIELD(InImage.Reserved1),
        FIELD(OutImage.OutMode),
        FIELD(OutImage.ACThreshold),
        FIELD(OutImage.Option),
        FIELD(OutImage.BW.Mode),
        FIELD(OutImage.BW.AdvDrop),
        FIELD(OutImage.BW.ColorFilter),
        FIELD(OutImage.BW.DropThreshold),
        SIZING(OutImage.BW.BytesPerLine),
        FIELD(OutImage.BW.BackgroundColor),
        FIELD(OutImage.BW.BWThreshold),
        FIELD(OutImage.BW.DyThreshold),
        FIELD_OF(OutImage.BW.HalftoneSize[0], RecordField::kNumber),
        FIELD_OF(OutImage.BW.HalftoneSize[1], RecordField::kNumber),
        FIELD(OutImage.BW.BitsGTable),
        FIELD(OutImage.BW.HalftoneTable),
        FIELD(OutImage.BW.TableM),
        FIELD(OutImage.BW.Compression),
        FIELD(OutImage.BW.RDropValue),
        FIELD(OutImage.BW.GDropValue),
        FIELD(OutImage.BW.BDropValue),
        FIELD(OutImage.BW.DropTolerance),
        FIELD(OutImage.BW.G4SizeHighByte),
        FIELD(OutImage.BW.G4SizeMedianByte),
        FIELD(OutImage.BW.G4SizeLowByte),
        FIELD(OutImage.Gray.Mode),
        FIELD(OutImage.Gray.AdvDrop),
        FIELD(OutImage.Gray.ColorFilter),
        FIELD(OutImage.Gray.DropThreshold),
        FIELD(OutImage.Gray.BackgroundLevel),
        FIELD(OutImage.Gray.BackgroundColor),
        FIELD(OutImage.Gray.Compression),
        FIELD(OutImage.Gray.BitsGTable),
        FIELD(OutImage.Gray.TableM),
        FIELD(OutImage.Gray.JPEGQuality),
        FIELD(OutImage.Gray.RDropValue),
        FIELD(OutImage.Gray.GDropValue),
        FIELD(OutImage.Gray.BDropValue),
        FIELD(OutImage.Gray.DropTolerance),
        FIELD(OutImage.Gray.Reserved1),
        FIELD(OutImage.Color.Mode),
        FIELD(OutImage.Color.IccProfile),
        FIELD(OutImage.Color.BackgroundColorR),
        FIELD(OutImage.Color.BackgroundColorG),
        FIELD(OutImage.Color.BackgroundColorB),
        FIELD(OutImage.Color.Reserved),
        FIELD(OutImage.Color.BitsGTable),
        FIELD(OutImage.Color.TableM),
        FIELD(OutImage.Color.TableR),
        FIELD(OutImage.Color.TableG),
        FIELD(OutImage.Color.TableB),
        FIELD(OutImage.Color.Compression),
        FIELD(OutImage.Color.JPEGQuality),
        FIELD(OutImage.Color.Reserved1),
        FIELD(OutImage.Merge2Side),
        FIELD(OutImage.Despeckle),
        FIELD(OutImage.AutoCrop),
        FIELD(OutImage.Rotate),
        SIZING(OutImage.ImageWidth),
        SIZING(OutImage.ImageHeight),
        FIELD(OutImage.RefBlankSize),
        FIELD(OutImage.BlankPageDetect),
        FIELD(OutImage.BlankThreshold),
        FIELD(OutImage.HoleRemoval),
        FIELD(OutImage.InternalUse),
        FIELD(OutImage.BackgroundSmooth),
        FIELD(OutImage.Filter),
        FIELD(OutImage.Mask.BackgroundSensitivity),
        FIELD(OutImage.EdgeCleanup),
        FIELD(OutImage.Edge.Left),
        FIELD(OutImage.Edge.Top),
        FIELD(OutImage.Edge.Right),
        FIELD(OutImage.Edge.Bottom),
        FIELD(OutImage.AdjCrop.Left),
        FIELD(OutImage.AdjCrop.Top),
        FIELD(OutImage.AdjCrop.Right),
        FIELD(OutImage.AdjCrop.Bottom),
        FIELD(OutImage.Noise.isZeroBlack),
        FIELD(OutImage.Noise.ratio),
        FIELD(OutImage.Noise.dotsNumber),
        FIELD(OutImage.AO.AOMode),
        FIELD(OutImage.AO.AreaLeft),
        FIELD(OutImage.AO.AreaTop),
        FIELD(OutImage.AO.AreaRight),
        FIELD(OutImage.AO.AreaBottom),
        SIZING(OutImage.Jpeg.JPEGDecodePosY),
        SIZING(OutImage.Jpeg.JPEGDecodeLines),
        FIELD(OutImage.FormLineRemoval.byteLineTypeBeRemoved),
        FIELD(OutImage.FormLineRemoval.sLinePixelLengthIn300Dpi),
        FIELD(OutImage.Reserved),
    };
    *count = sizeof all / sizeof all[0];
    return all;
}
