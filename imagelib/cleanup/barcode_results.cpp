// Reads the answer field by field with memcpy: it is packed without alignment, and so
// is the text pointer of every second result entry.
#include "imagelib/cleanup/barcode_results.h"

#include <cmath>
#include <cstring>

#include "imagelib/cleanup/barcode_detection.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

// Turns a packed answer into a result list in two passes over the same bytes. checkedCount walks
// the entries before anything is allocated, then BarcodeFillResults walks them again through the
// same readEntry and copies them out. The small readers advance the caller's pointer, so fields
// must be read in the order they are packed. Each list entry owns a separate text block, which
// releaseList frees if a later allocation fails.
int32_t read32(const uint8_t*& p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

float readFloat(const uint8_t*& p)
{
    float v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

// Toward zero; out of range or not a number gives the nearest limit or 0.
int32_t truncated(float v)
{
    if (std::isnan(v)) return 0;
    // As a float this limit is 2147483648, so the test catches the values just past INT32_MAX, for
    // which the cast below would be undefined.
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

struct AnswerEntry {
    int32_t type, length, points;
    const char* text;
    const uint8_t* pointList;
};

AnswerEntry readEntry(const uint8_t*& p)
{
    AnswerEntry e;
    e.type = read32(p);
    e.length = read32(p);
    e.text = reinterpret_cast<const char*>(p);
    // A negative length does not move the cursor; checkedCount rejects the answer once the entry
    // is returned.
    p += e.length > 0 ? e.length : 0;
    e.points = read32(p);
    e.pointList = p;
    // At least one point is stepped over because resultOf reads the first point whatever the count
    // says. Four points move the cursor 32 bytes.
    p += 8 * uint64_t(e.points > 1 ? e.points : 1);
    return e;
}

// The answer's count when every entry can be read into a list, else -1.
int64_t checkedCount(const uint8_t* answer)
{
    const uint8_t* p = answer;
    const int32_t count = read32(p);
    // The product is taken in 64 bits. A count of 153391688 still fits, while one more gives
    // 4294967296 bytes and is refused.
    if (count < 0 || uint64_t(count) * kBarcodeResultSize + 4 > UINT32_MAX) return -1;
    for (int32_t i = 0; i < count; ++i)
        if (readEntry(p).length < 0) return -1;
    return count;
}

struct Result {
    int32_t x, y, width = 0, height = 0;
};

// The first point is the origin; a later point on the same row sets the width and one in the same
// column sets the height, the last match winning. Points (10,20), (110,20), (110,60), (10,60) give
// width 100 and height 40. With no such match the value stays 0, and a point left of or above the
// origin gives a negative one.
Result resultOf(const AnswerEntry& e)
{
    const uint8_t* p = e.pointList;
    Result r;
    r.x = truncated(readFloat(p));
    r.y = truncated(readFloat(p));
    for (int32_t k = 1; k < e.points; ++k) {
        const int32_t x = truncated(readFloat(p)), y = truncated(readFloat(p));
        if (y == r.y) r.width = int32_t(int64_t(x) - r.x);
        if (x == r.x) r.height = int32_t(int64_t(y) - r.y);
    }
    return r;
}

// filled counts the entries whose text pointer is already stored, so the entry whose allocation
// failed is not among them.
void releaseList(uint8_t* list, int32_t filled)
{
    for (int32_t i = 0; i < filled; ++i) {
        void* text;
        std::memcpy(&text, list + 4 + i * kBarcodeResultSize + kBarcodeResultTextOffset, sizeof text);
        FreeMemory(text);
    }
    FreeMemory(list);
}

}  // namespace

ImageResult BarcodeFillResults(const uint8_t* answer, void** pDes)
{
    const int64_t count = checkedCount(answer);
    if (count < 0) return {SS_ILLEGALDATA, ERR_ILLEGALDATA};
    auto* list = static_cast<uint8_t*>(AllocateMemory(*pDes, uint64_t(count) * kBarcodeResultSize + 4, kAllocZeroFill));
    *pDes = list;
    if (!list) return {SS_LOWMEMORY, ERR_LOWMEMORY};
    const int32_t count32 = int32_t(count);
    std::memcpy(list, &count32, 4);
    const uint8_t* p = answer + 4;
    for (int32_t i = 0; i < count32; ++i) {
        const AnswerEntry e = readEntry(p);
        // A text ends at its first zero byte even when the stated length goes on: five bytes A, B,
        // 0, C, D give length 2.
        const void* nul = std::memchr(e.text, 0, size_t(e.length));
        const size_t length = nul ? size_t(static_cast<const char*>(nul) - e.text) : size_t(e.length);
        auto* text = static_cast<char*>(AllocateMemory(nullptr, length + 1, 0));
        if (!text) {
            releaseList(list, i);
            *pDes = nullptr;
            return {SS_LOWMEMORY, ERR_LOWMEMORY};
        }
        std::memcpy(text, e.text, length);
        text[length] = 0;
        const Result r = resultOf(e);
        // Five int32 values take 20 bytes and so end exactly where the text pointer begins.
        const int32_t fields[5] = {r.x, r.y, r.width, r.height, e.type};
        uint8_t* entry = list + 4 + i * kBarcodeResultSize;
        std::memcpy(entry, fields, sizeof fields);
        std::memcpy(entry + kBarcodeResultTextOffset, &text, sizeof text);
        MDBG(kLogPlain, "", "", "Barcode result: %d : %s, (%d, %d), width:%d, high:%d\n", e.type, text, r.x, r.y,
             r.width, r.height);
    }
    return {SS_SUCCESS, ERR_NONE};
}
