// One loop nest, instantiated per element type, behind the kit's iterated smoothing.
#include "imagelib/utilkit/kit_smoothing.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Elements as signed 32-bit values and back. 64-bit elements count by their low word.
template <typename T>
int32_t Load(T v)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (!(v > -2147483649.0 && v < 2147483648.0)) return v > 0 ? INT32_MAX : v < 0 ? INT32_MIN : 0;
        return int32_t(v);
    } else {
        return int32_t(uint32_t(v));
    }
}

template <typename T>
T Store(int32_t v)
{
    if constexpr (std::is_floating_point_v<T> || sizeof(T) > 4) return T(v);
    else return T(std::make_unsigned_t<T>(uint32_t(v)));
}

// One pass from s to d (never the same buffer). The sum is formed unsigned so that it
// wraps modulo 2^32 as the element arithmetic requires.
template <typename T>
void SmoothOnce(const T* s, T* d, int width, int height)
{
    static const uint32_t kWeight[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t sum = 0, weights = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                if (y + dy < 0 || y + dy >= height) continue;
                const T* row = s + int64_t(y + dy) * width;
                for (int dx = -1; dx <= 1; ++dx) {
                    if (x + dx < 0 || x + dx >= width) continue;
                    const uint32_t w = kWeight[dy + 1][dx + 1];
                    sum += w * uint32_t(Load(row[x + dx]));
                    weights += w;
                }
            }
            const int32_t v = int32_t(sum);
            // Inside the shift rounds toward minus infinity; edges and corners truncate.
            d[int64_t(y) * width + x] = Store<T>(weights == 16 ? v >> 4 : v / int32_t(weights));
        }
    }
}

template <typename T>
int Smooth(T* matrix, int width, int height, int passes, T** out)
{
    const uint64_t elements = uint64_t(width) * uint64_t(height);
    if (elements > kAllocMaxSize / sizeof(T)) return kKitLowMemory;
    const size_t bytes = size_t(elements * sizeof(T));
    T* work = static_cast<T*>(AllocateMemory(nullptr, bytes, 0));
    if (!work) return kKitLowMemory;
    const int cycles = passes / 2;
    const bool odd = passes & 1;
    auto pass = [&](const T* s, T* d) { SmoothOnce(s, d, width, height); };
    if (!out || *out == matrix || !*out) {
        // The matrix and the work buffer take turns; the result ends in the matrix, or
        // in the work buffer when that is handed to the caller.
        for (int c = 0; c < cycles; ++c) pass(matrix, work), pass(work, matrix);
        if (odd) pass(matrix, work);
        else if (out && !*out) std::memcpy(work, matrix, bytes);
        if (out && !*out) {
            *out = work;
            return 0;
        }
        if (odd) std::memcpy(matrix, work, bytes);
    } else {
        T* result = *out;
        std::memcpy(odd ? work : result, matrix, bytes);
        for (int c = 0; c < cycles; ++c) {
            if (odd) pass(work, result), pass(result, work);
            else pass(result, work), pass(work, result);
        }
        if (odd) pass(work, result);
    }
    FreeMemory(work);
    return 0;
}

template <typename T>
int SmoothAs(void* matrix, int width, int height, int passes, void** out)
{
    return Smooth(static_cast<T*>(matrix), width, height, passes, reinterpret_cast<T**>(out));
}

}  // namespace

int ikSmooth3x3(void* matrix, int width, int height, int passes, int type, void** out)
{
    if (passes <= 0) passes = passes & 1;
    using Smoother = int (*)(void*, int, int, int, void**);
    Smoother smooth = nullptr;
    switch (type) {
    case kIkInt8: smooth = SmoothAs<int8_t>; break;
    case kIkInt16: smooth = SmoothAs<int16_t>; break;
    case kIkInt32: smooth = SmoothAs<int32_t>; break;
    case kIkInt64: smooth = SmoothAs<int64_t>; break;
    case kIkFloat: smooth = SmoothAs<float>; break;
    case kIkDouble: smooth = SmoothAs<double>; break;
    case kIkUnsigned | kIkInt8: smooth = SmoothAs<uint8_t>; break;
    case kIkUnsigned | kIkInt16: smooth = SmoothAs<uint16_t>; break;
    case kIkUnsigned | kIkInt32: smooth = SmoothAs<uint32_t>; break;
    case kIkUnsigned | kIkInt64: smooth = SmoothAs<uint64_t>; break;
    default: return kKitBadMode;
    }
    // The neighbour weights assume every element has a neighbour on each axis.
    if (width < 2 || height < 2 || !matrix) return kKitBadMode;
    return smooth(matrix, width, height, passes, out);
}
