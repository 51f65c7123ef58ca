// The filter workers: blur a copy of the page with a fixed kernel, then mix each pixel
// toward the blurred value or push it away, everywhere or where the difference passes
// a threshold. Colour pages in luminance mode go through YCbCr and back.
#include <cstdlib>
#include <cstring>

#include "imagelib/cleanup/cleanup_log.h"
#include "imagelib/cleanup/common_helpers.h"
#include "imagelib/cleanup/filter_settings.h"
#include "imagelib/cleanup/filter_workers.h"
#include "imagelib/services/allocator.h"

namespace {

// Runs the four page filters through one path. A macro-made dispatcher picks the one- or
// multi-channel worker; the worker packs its arguments into PageArgs and names a FilterRule;
// FilterPage then checks them, builds the kernel, blurs into a plane and hands both images to
// CombinePixels. What sets one filter apart is its rule: the direction of the mix, the threshold
// test and the top amount. Validate has to run first, because the later steps rely on its bounds
// for pointers, steps, radius and amount. The scratch planes belong to FilterPage, which frees
// them before it returns.
constexpr int kFixedOne = 4096;  // fixed-point 1.0 of the weights
constexpr int kFixedShift = 12;

enum class Mix { TowardBlur, AwayFromBlur };
// AtLeast passes a difference equal to the threshold and Below refuses it, so at one threshold the
// two split the pixels without overlap.
enum class Gate { Always, AtLeast, Below };

struct FilterRule {
    Mix mix;
    Gate gate;
    // Highest accepted amount in percent. 100 becomes a weight of 4096, so 400 becomes 16384, four
    // times the difference from the blur.
    int maxAmount;
};

constexpr FilterRule kBlur{Mix::TowardBlur, Gate::Always, 100};
constexpr FilterRule kSharpen{Mix::AwayFromBlur, Gate::Always, 400};
constexpr FilterRule kUnsharp{Mix::AwayFromBlur, Gate::AtLeast, 400};
// Acts where the difference is small. An amount above 100 carries the pixel past the blurred
// value: at 400, s = 100 and b = 110 give 4 * 110 - 3 * 100 = 140.
constexpr FilterRule kUnblur{Mix::TowardBlur, Gate::Below, 400};

struct PageArgs {
    const uint8_t* source;
    uint8_t* destination;
    int sequence, bits, channels, width, height, sourceStep, destinationStep;
    unsigned kernelType;
    int radius;
};

inline uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// The 2048 added before the shift is half of 4096 and rounds to nearest. With w = 2048, s = 100
// and b = 60, mixing toward the blur gives 329728 >> 12 = 80 and mixing away gives 100 + (83968 >>
// 12) = 120. The clamp is needed because a weight above 4096, or a step away from the blur, can
// leave 0..255.
inline uint8_t Combine(Mix mix, int w, int s, int b)
{
    if (mix == Mix::TowardBlur) return Clamp255((w * b + (kFixedOne - w) * s + 2048) >> kFixedShift);
    return Clamp255(s + ((w * (s - b) + 2048) >> kFixedShift));
}

inline bool Passes(Gate gate, int difference, int threshold)
{
    return gate == Gate::Always || (gate == Gate::AtLeast ? difference >= threshold : difference < threshold);
}

int Validate(const FilterRule& rule, const PageArgs& a, bool colour, int threshold, int amount)
{
    // Missing buffers are tested first, so a call that also has a bad size still answers -10.
    if (!a.source || !a.destination) return -10;
    bool channelsOk = colour ? (a.channels == 3 || a.channels == 4) : a.channels == 1;
    if (a.bits != 8 || !channelsOk || a.width < 1 || a.height < 1 || a.sourceStep < 1 || a.destinationStep < 1)
        return -2;
    // Widened to 64 bits before the multiplication, since a large width times 4 can overflow an
    // int and let a short step through.
    const int64_t row = int64_t(a.width) * a.channels;
    if (a.sourceStep < row || a.destinationStep < row) return -2;
    // Sequence 5 puts blue in a fourth byte that a three-byte pixel lacks.
    if (colour && (a.sequence < 0 || a.sequence > 5 || (a.channels == 3 && a.sequence == 5))) return -2;
    if (a.kernelType != kFilterBox && a.kernelType != kFilterWeighted) return -2;
    if (a.radius < 1 || a.radius > kFilterMaxRadius) return -2;
    // A threshold of 256 is allowed although one byte differs by at most 255: on a gray page Below
    // then takes every pixel and AtLeast takes none.
    if (threshold < 0 || threshold > 256 || amount < 0 || amount > rule.maxAmount) return -2;
    return 1;
}

// Compares the two address ranges, counting height * step bytes for each, row padding included.
// Ranges that merely touch count as separate; a shared start or a partial overlap does not.
bool SeparateBuffers(const PageArgs& a)
{
    const uintptr_t s = reinterpret_cast<uintptr_t>(a.source), d = reinterpret_cast<uintptr_t>(a.destination);
    const uint64_t sourceBytes = uint64_t(a.height) * uint64_t(a.sourceStep);
    const uint64_t destinationBytes = uint64_t(a.height) * uint64_t(a.destinationStep);
    return d >= s + sourceBytes || s >= d + destinationBytes;
}

// Copies pixel bytes row by row, as the two steps may differ, and leaves the padding at the end of
// the destination rows alone.
void CopyRows(const PageArgs& a)
{
    if (a.source == a.destination) return;
    for (int y = 0; y < a.height; ++y)
        std::memmove(a.destination + int64_t(y) * a.destinationStep, a.source + int64_t(y) * a.sourceStep,
                     size_t(a.width) * a.channels);
}

// One-channel pages: a plain loop per rule, which the compiler vectorises.
// The blurred rows may be the destination's own (blurredStep apart).
template <Mix kMix, Gate kGate>
void CombineGrayRows(const PageArgs& a, const uint8_t* from, const uint8_t* blurred, int64_t blurredStep, int w,
                     int threshold)
{
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* s = from + int64_t(y) * a.sourceStep;
        const uint8_t* b = blurred + int64_t(y) * blurredStep;
        uint8_t* d = a.destination + int64_t(y) * a.destinationStep;
        for (int x = 0; x < a.width; ++x) {
            // Both bytes are loaded before d[x] is stored, which is what lets the blurred row and
            // the destination row be the same memory.
            const int sv = s[x], bv = b[x];
            const int difference = sv > bv ? sv - bv : bv - sv;
            const uint8_t value = Combine(kMix, w, sv, bv);
            d[x] = Passes(kGate, difference, threshold) ? value : uint8_t(sv);
        }
    }
}

// Writes every pixel from the (converted) source `from` and its blurred copy. filtered
// is the number of leading bytes filtered (1 luminance, 3 all channels); the others
// come from `from`, and a fourth byte from the caller's source.
void CombinePixels(const FilterRule& rule, const PageArgs& a, const uint8_t* from, const uint8_t* blurred,
                   int64_t blurredStep, int filtered, int w, int threshold)
{
    if (a.channels == 1) {
        if (rule.gate == Gate::Always)
            return rule.mix == Mix::TowardBlur
                       ? CombineGrayRows<Mix::TowardBlur, Gate::Always>(a, from, blurred, blurredStep, w, 0)
                       : CombineGrayRows<Mix::AwayFromBlur, Gate::Always>(a, from, blurred, blurredStep, w, 0);
        // The gated cases take their mix from the gate and do not look at rule.mix. That fits
        // kUnsharp and kUnblur; a new rule with another pairing needs its own instance here.
        return rule.gate == Gate::AtLeast
                   ? CombineGrayRows<Mix::AwayFromBlur, Gate::AtLeast>(a, from, blurred, blurredStep, w, threshold)
                   : CombineGrayRows<Mix::TowardBlur, Gate::Below>(a, from, blurred, blurredStep, w, threshold);
    }
    // The colour difference is a sum over the filtered bytes, so the threshold is scaled up: with
    // three channels 10 becomes 30, and differences of 5, 5 and 20 just pass AtLeast. In luminance
    // mode one byte is compared and the threshold stays as given.
    const int gateTotal = filtered == 1 ? threshold : threshold * a.channels;
    for (int y = 0; y < a.height; ++y) {
        const uint8_t* s = from + int64_t(y) * a.sourceStep;
        const uint8_t* b = blurred + int64_t(y) * blurredStep;
        const uint8_t* original = a.source + int64_t(y) * a.sourceStep;
        uint8_t* d = a.destination + int64_t(y) * a.destinationStep;
        for (int x = 0; x < a.width; ++x) {
            const int64_t o = int64_t(x) * a.channels;
            int difference = 0;
            for (int k = 0; k < filtered; ++k) difference += std::abs(int(s[o + k]) - int(b[o + k]));
            const bool apply = Passes(rule.gate, difference, gateTotal);
            const uint8_t pad = a.channels == 4 ? original[o + 3] : 0;
            // Pixels that fail the gate are still written, unfiltered. In luminance mode bytes 1
            // and 2 are carried over from the converted page, because the conversion back to
            // colour reads them from the destination.
            for (int k = 0; k < 3 && k < a.channels; ++k)
                d[o + k] = (apply && k < filtered) ? Combine(rule.mix, w, s[o + k], b[o + k]) : s[o + k];
            if (a.channels == 4) d[o + 3] = pad;
        }
    }
}

// Nothing is allocated until the arguments are checked and the kernel is built, so the early
// returns have nothing to release. From the conversion on, r carries the first failure past the
// remaining steps to the frees at the end.
int FilterPage(const FilterRule& rule, const PageArgs& a, bool colour, int threshold, int amount)
{
    int r = Validate(rule, a, colour, threshold, amount);
    if (r != 1) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Wrong parameters!!\n", VELTRO_HERE);
        return r;
    }
    // A zero weight would leave the pixels as they are, so the kernel and the scratch planes are
    // skipped. This comes after Validate so that bad arguments are refused at this amount too.
    if (amount == 0) {
        CopyRows(a);
        return 1;
    }
    int32_t kernel[kFilterMaxTaps];
    int32_t kw = 0, kh = 0, kc = 0;
    // The kernel is built with kFixedShift and the convolution below is given the same shift; the
    // two must change together or the blurred values are scaled wrongly.
    r = fGetFixedFilter(kernel, &kw, &kh, &kc, int(a.kernelType), a.radius, kFixedShift);
    if (r != 1) return r;
    const uint64_t planeBytes = uint64_t(a.height) * uint64_t(a.sourceStep);
    // A gray page whose destination lies apart from the source blurs straight into the
    // destination: each pixel is combined from its own blurred byte, saving a plane.
    const bool intoDestination = !colour && SeparateBuffers(a);
    uint8_t* blurred = intoDestination ? a.destination
                                       : static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, planeBytes, 0));
    // The step follows the buffer chosen above: a scratch plane is laid out with the source's
    // step, the destination keeps its own.
    const int blurredStep = intoDestination ? a.destinationStep : a.sourceStep;
    if (!blurred) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Allocate memory failed!!\n", VELTRO_HERE);
        return -9;
    }
    const bool luminance = colour && a.sequence != 0;
    uint8_t* converted = nullptr;
    const uint8_t* from = a.source;
    if (luminance) {
        converted = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, planeBytes, 0));
        if (!converted) {
            // Luminance mode implies a colour page, so blurred is a scratch plane here and not the
            // caller's destination; no test of intoDestination is needed.
            FreeMemoryInternal(blurred);
            MDBG(kLogExport, "", "", "[%s:%d] %s Error!! Allocate memory failed!!\n", VELTRO_HERE);
            return -9;
        }
        // The converted page keeps the source step, so CombinePixels can index it or the source
        // itself through a.sourceStep.
        r = fConvertRGBToYCbCr_8u_C3(a.source, converted, a.sequence, 8, a.channels, a.width, a.height,
                                     a.sourceStep, a.sourceStep, 16);
        from = converted;
    }
    const int filtered = colour && !luminance ? 3 : 1;
    // One convolution per filtered byte of the pixel, with both planes offset by k. This loop does
    // not fill the other bytes of blurred, so CombinePixels must not read them.
    for (int k = 0; k < filtered && r == 1; ++k)
        r = fConvolveAtCenter_8u(from + k, blurred + k, kernel, kw, kh, kc, 8, a.channels, a.width, a.height,
                                 a.sourceStep, blurredStep, kFixedShift);
    if (r == 1) {
        // The integer division cuts the weight: 50 gives 2048, and 1 gives 40 rather than 40.96.
        CombinePixels(rule, a, from, blurred, blurredStep, filtered, amount * kFixedOne / 100, threshold);
        if (luminance)
            r = fConvertYCbCrToRGB_8u_C3(a.destination, a.destination, a.sequence, 8, a.channels, a.width,
                                         a.height, a.destinationStep, a.destinationStep, 16);
    }
    FreeMemoryInternal(converted);
    // When the blur went into the destination, that buffer is the caller's and must not be freed.
    if (!intoDestination) FreeMemoryInternal(blurred);
    return r;
}

int RunWorker(const FilterRule& rule, const PageArgs& a, bool colour, int threshold, int amount)
{
    int r = FilterPage(rule, a, colour, threshold, amount);
    CLEANUP_OUT(kLogCleanupWorker, r);
    return r;
}

// Amounts above the int range cannot pass the range check; keep them out of range.
inline int AmountOf(unsigned amount) { return amount > 100000u ? 100000 : int(amount); }

}  // namespace

// The preprocessor splits arguments before expanding them, so KZF_GATED passes as the single
// argument tail in spite of its comma. The initialiser of page relies on the field order of
// PageArgs; several neighbours are ints, so a swapped pair would still compile.
#define KZF_WORKER(name, rule, colour, tail, threshold, amount)                                      \
    int name(KZF_WORKER_ARGS, tail)                                                                   \
    {                                                                                                 \
        CLEANUP_IN(kLogCleanupWorker);                                                                \
        PageArgs page{source, destination, sequence, bits, channels, width, height, sourceStep,       \
                      destinationStep, kernelType, radius};                                           \
        return RunWorker(rule, page, colour, threshold, amount);                                      \
    }

// Blur and sharpen have no threshold. The 0 satisfies Validate, and Gate::Always ignores it.
KZF_WORKER(KZFBlur_8u_C1, kBlur, false, unsigned amount, 0, AmountOf(amount))
KZF_WORKER(KZFBlur_8u_C3, kBlur, true, unsigned amount, 0, AmountOf(amount))
KZF_WORKER(KZFSharpen_8u_C1, kSharpen, false, unsigned amount, 0, AmountOf(amount))
KZF_WORKER(KZFSharpen_8u_C3, kSharpen, true, unsigned amount, 0, AmountOf(amount))
#define KZF_GATED int threshold, int amount
KZF_WORKER(KZFUnsharpMask_8u_C1, kUnsharp, false, KZF_GATED, threshold, amount)
KZF_WORKER(KZFUnsharpMask_8u_C3, kUnsharp, true, KZF_GATED, threshold, amount)
KZF_WORKER(KZFUnblurMask_8u_C1, kUnblur, false, KZF_GATED, threshold, amount)
KZF_WORKER(KZFUnblurMask_8u_C3, kUnblur, true, KZF_GATED, threshold, amount)
#undef KZF_GATED

namespace {
// -4 refusals common to the dispatchers; 0 lets the call through, 1 picks C1, 3 picks C3.
int DispatchChannels(int bits, int channels, int width, intptr_t guard, int limit)
{
    if (bits != 8) return -4;
    if (channels != 1 && channels != 3 && channels != 4) return -4;
    // With a width of 100 and guard set, a limit of 99 passes and 100 is refused; with guard 0 the
    // limit is not looked at.
    if (guard != 0 && limit >= width) return -4;
    return channels == 1 ? 1 : 3;
}
}  // namespace

// A refused call returns its -4 without reaching a worker. KZF_TAIL is expanded where KZF_DISPATCH
// is used, so it must be defined at that point and list the parameter names declared in the
// variadic part.
#define KZF_DISPATCH(name, ...)                                                                       \
    int name(KZF_DISPATCH_ARGS, __VA_ARGS__)                                                          \
    {                                                                                                 \
        CLEANUP_IN(kLogCleanupWorker);                                                                \
        (void)unused;                                                                                 \
        int pick = DispatchChannels(bits, channels, width, guard, limit);                             \
        int r = pick < 0 ? pick                                                                       \
                : pick == 1                                                                           \
                    ? name##_8u_C1(source, destination, sequence, 8, 1, width, height, sourceStep,    \
                                   destinationStep, kernelType, radius, KZF_TAIL)                     \
                    : name##_8u_C3(source, destination, sequence, 8, channels, width, height,         \
                                   sourceStep, destinationStep, kernelType, radius, KZF_TAIL);        \
        if (pick < 0) MDBG(kLogExport, "", "", "[%s:%d] %s Error!!\n", VELTRO_HERE);                 \
        CLEANUP_OUT(kLogCleanupWorker, r);                                                            \
        return r;                                                                                     \
    }

#define KZF_TAIL amount
KZF_DISPATCH(KZFBlur, unsigned amount)
KZF_DISPATCH(KZFSharpen, unsigned amount)
#undef KZF_TAIL
#define KZF_TAIL threshold, amount
KZF_DISPATCH(KZFUnsharpMask, int threshold, int amount)
KZF_DISPATCH(KZFUnblurMask, int threshold, int amount)
#undef KZF_TAIL
