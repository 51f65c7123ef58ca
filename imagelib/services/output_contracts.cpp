#include "imagelib/services/output_contracts.h"

uint64_t BWOutputBytes(const NIDATA& ni)
{
    const uint64_t row = ni.OutImage.BW.BytesPerLine ? ni.OutImage.BW.BytesPerLine : ni.InImage.Pixel / 8;
    return row * ni.InImage.Line;
}

uint64_t GrayOrBWOutputBytes(const NIDATA& ni)
{
    return ni.OutImage.OutMode & kModeGray ? uint64_t(ni.InImage.Pixel) * ni.InImage.Line : BWOutputBytes(ni);
}

uint64_t DropoutOutputBytes(const NIDATA& ni)
{
    return uint64_t(ni.OutImage.OutMode == 1 ? ni.InImage.Pixel >> 3 : ni.InImage.Pixel) * ni.InImage.Line;
}

uint64_t ColourDetectionOutputBytes(const NIDATA& ni)
{
    const uint64_t page = StrideOf(ni.InImage) * ni.InImage.Line, rendered = GrayOrBWOutputBytes(ni);
    return page > rendered ? page : rendered;
}

namespace {

uint64_t GrayRows(const NIDATA& ni) { return uint64_t(ni.InImage.Pixel) * ni.InImage.Line; }

}  // namespace

namespace contract {

using U = OutputUse;
using N = NullOutput;

const OutputContract lThreshold{"lThreshold", U::kWritten, N::kRefused, true, BWOutputBytes};
// The encoder releases the block the rows were written to.
const OutputContract lThresholdGroupFour{"lThresholdGroupFour", U::kReplaced, N::kRefused, false, nullptr};
const OutputContract AdvColorKeep{"AdvColorKeep", U::kWritten, N::kRefused, true, GrayOrBWOutputBytes};
const OutputContract AdvColorDrop{"AdvColorDrop", U::kWritten, N::kRefused, true, GrayOrBWOutputBytes};
const OutputContract AdvColorDropGroupFour{"AdvColorDropGroupFour", U::kReplaced, N::kRefused, false, nullptr};
const OutputContract AdvColorDrop2{"AdvColorDrop2", U::kWritten, N::kRefused, true, GrayOrBWOutputBytes};
const OutputContract AdvColorDrop2GroupFour{"AdvColorDrop2GroupFour", U::kReplaced, N::kRefused, false, nullptr};
const OutputContract AdvColorDrop2Automatic{"AdvColorDrop2Automatic", U::kWritten, N::kNewBlock, true,
                                            DropoutOutputBytes};
const OutputContract AdvColorDrop2AutomaticGroupFour{"AdvColorDrop2AutomaticGroupFour", U::kReplaced, N::kNewBlock,
                                                     false, nullptr};
const OutputContract GrayQuality{"GrayQuality", U::kWritten, N::kRefused, true, GrayRows};
const OutputContract AutoColorDetection{"AutoColorDetection", U::kWritten, N::kNone, true,
                                        ColourDetectionOutputBytes};
const OutputContract AutoColorDetectionGroupFour{"AutoColorDetectionGroupFour", U::kReplaced, N::kNone, false,
                                                 nullptr};

}  // namespace contract

const OutputContract* const* OutputContracts(size_t* count)
{
    using namespace contract;
    static const OutputContract* const all[] = {
        &lThreshold,    &lThresholdGroupFour,    &AdvColorKeep,           &AdvColorDrop,
        &AdvColorDropGroupFour, &AdvColorDrop2, &AdvColorDrop2GroupFour, &AdvColorDrop2Automatic,
        &AdvColorDrop2AutomaticGroupFour, &GrayQuality, &AutoColorDetection, &AutoColorDetectionGroupFour};
    *count = sizeof all / sizeof all[0];
    return all;
}
