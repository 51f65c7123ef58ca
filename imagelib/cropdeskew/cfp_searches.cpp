// Searches of the continuous-form cutter.
#include "imagelib/cropdeskew/cfp_searches.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/cfp_log.h"

namespace {

// Finds positions in the integer profiles built from an image and smooths such lines. One search
// returns the stretch between the first and last entries whose windowed sum passes, another walks
// along runs and follows their spacing to the gap after a given hole, and the two filters share a
// single loop. The functions keep no state. A return of 1 means only that the parameters were
// usable, so the searches report a hit through their found output.
int Refuse()
{
    CFP_LOG(kCfpLogError, "Error!! Wrong parameters.\n");
    return kCdcWrongParameters;
}

template <typename Pick>
int FilterLine(const int* source, int* destination, int count, int iterations, Pick pick)
{
    // No passes is a success that leaves the destination unwritten, even with null pointers.
    if (iterations <= 0) return kCdcOk;
    if (!source || !destination || count <= 0) return Refuse();
    const int* from = source;
    for (int pass = 0; pass < iterations; ++pass) {
        // The first entry is its own left neighbour, and the last has no right one. One minimum
        // pass over 5 1 7 9 gives 1 1 1 7.
        int previous = from[0];
        for (int i = 0; i < count; ++i) {
            int v = pick(previous, from[i]);
            if (i + 1 < count) v = pick(v, from[i + 1]);
            previous = from[i];  // read before this pass overwrites it
            destination[i] = v;
        }
        // Later passes work in place on the destination, which is why the old left value is
        // carried in previous.
        from = destination;
        CFP_LOG(kCfpLogFilter, "MSGOut: %d, nIterations=%d\n", kCdcOk, pass + 1);
    }
    return kCdcOk;
}

}  // namespace

int cfpGetPosition(const int* profile, int count, int halfWindow, int threshold, int minimum,
                   int* found, int* start, int* end)
{
    CFP_LOG(kCfpLogProfile, "In\n");
    const bool valid = count > 0 && profile && threshold >= 0 && halfWindow >= 0 && minimum >= 0 &&
                       found && (start || end);
    // These defaults are what a failed search reports: not found, with the whole range as the
    // stretch.
    int isFound = 0, first = 0, last = count;
    if (valid) {
        int firstPass = -1, lastPass = -1;
        for (int i = 0; i < count; ++i) {
            // Summed in 64 bits, as a wide window of large entries could overflow an int.
            int64_t sum = profile[i];
            for (int j = 1; j <= halfWindow; ++j) sum += int64_t(profile[i - j]) + profile[i + j];
            if (sum < threshold) continue;
            if (firstPass < 0) firstPass = i;
            lastPass = i;
        }
        // Gaps between the first and last passing entries belong to the stretch. Passing entries
        // 2, 3, 7 and 8 give start 2 and end 9, a length of 7, which a minimum of 8 rejects.
        if (firstPass >= 0 && !(minimum > 0 && lastPass + 1 - firstPass < minimum)) {
            isFound = 1;
            first = firstPass;
            last = lastPass + 1;
        }
    }
    if (found) *found = isFound;
    if (start) *start = first;
    if (end) *end = last;
    if (!valid) return Refuse();
    CFP_LOG(kCfpLogProfile, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

int cfpSeekHolePos(const int* profile, int count, int holes, int threshold, int minimum,
                   int maximum, int* found, int* position, int* length)
{
    CFP_LOG(kCfpLogProfile, "In\n");
    if (count <= 0 || !profile || minimum >= maximum || holes <= 0 || !found || !position || !length)
        return Refuse();
    int k = 0, previousCentre = 0, previousLength = 0;
    int64_t mean = 0;
    for (int i = 0; i < count;) {
        if (profile[i] < threshold) {
            ++i;
            continue;
        }
        const int a = i;
        while (i < count && profile[i] >= threshold) ++i;
        const int b = i++;
        const int runLength = b - a;
        // A run of the wrong length is skipped without breaking the row; the next spacing is still
        // measured from the last accepted hole.
        if (runLength < minimum || runLength >= maximum) continue;
        const int centre = (a + b + 1) >> 1;
        if (k >= 1) {
            const int64_t spacing = centre - previousCentre;
            // Checked from the fourth hole on, when the mean covers two spacings. The test for a
            // mean of 0 or less must come before the division. With a mean of 150, a spacing of
            // 225 is 50 percent off and passes, while 227 gives 51 and ends the search.
            if (k >= 3 && (mean < maximum || mean <= 0 || std::llabs(spacing - mean) * 100 / mean > 50)) break;
            // Here k counts the holes before this one, so a hit needs one hole more than
            // requested.
            if (k == holes) {
                *found = 1;
                *position = (previousCentre + centre) >> 1;
                *length = (runLength + previousLength + 1) >> 1;
                break;
            }
            // A running mean with rounding: spacings 150 and 151 give (1 + 150 + 151) / 2 = 151,
            // and a third of 149 gives (1 + 302 + 149) / 3 = 150.
            mean = ((k >> 1) + (k - 1) * mean + spacing) / k;
        }
        previousCentre = centre;
        previousLength = runLength;
        ++k;
    }
    CFP_LOG(kCfpLogProfile, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

int cfpDilateLine(const int* source, int* destination, int count, int iterations)
{
    return FilterLine(source, destination, count, iterations, [](int a, int b) { return std::min(a, b); });
}

int cfpErodeLine(const int* source, int* destination, int count, int iterations)
{
    return FilterLine(source, destination, count, iterations, [](int a, int b) { return std::max(a, b); });
}
