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

namespace contract {

using U = OutputUse;
using N = NullOutput;

const OutputContract lThreshold{"lThreshold", U::kWritten, N::kRefused, true, BWOutputBytes};
// The encoder releases the block the rows were written to.
const OutputContract lThresholdGroupFour{"lThresholdGroupFour", U::kReplaced, N::kRefused, false, nullptr};

}  // namespace contract

const OutputContract* const* OutputContracts(size_t* count)
{
    static const OutputContract* const all[] = {&contract::lThreshold, &contract::lThresholdGroupFour};
    *count = sizeof all / sizeof all[0];
    return all;
}
