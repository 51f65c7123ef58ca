// Whether one colour's LCC ranges take in another's, and how far apart their values are.
#include "imagelib/colour/bgp_detect.h"

// Tests one way whether the range of entry a holds the low end, high end or value of entry b in
// each channel, and sums the squared differences of the values.
int32_t bgpColorMerge(int32_t a, int32_t b, const BGPColorInfo* table, int32_t channels, int32_t* merge,
                      int32_t* distance)
{
    BGP_LOG(0x80000005, "In\n");
    if (merge) *merge = 0;
    if (!table || !merge || !distance || a < 1 || b < 1 || (channels != 1 && channels != 3)) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    const BGPColorInfo& x = table[a];
    const BGPColorInfo& y = table[b];
    const auto within = [&](int32_t k, int32_t v) { return x.lLCCRangeL[k] <= v && v <= x.lLCCRangeH[k]; };
    int32_t sum = 0;
    for (int32_t k = 0; k < channels; ++k) {
        // One failing channel settles it: *merge stays 0 and *distance is not written. A range of
        // b that surrounds a's without its value inside does not count.
        if (!within(k, y.lLCCRangeL[k]) && !within(k, y.lLCCRangeH[k]) && !within(k, y.LCC[k])) {
            BGP_LOG(0x80000005, "MSGOut: %d\n", kBgpSuccess);
            return kBgpSuccess;
        }
        const int32_t d = x.LCC[k] - y.LCC[k];
        sum += d * d;
    }
    *merge = 1;
    *distance = sum;
    BGP_LOG(0x80000005, "MSGOut: %d\n", kBgpSuccess);
    return kBgpSuccess;
}
