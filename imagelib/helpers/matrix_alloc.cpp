// Vector, matrix and row-view allocation over the library allocator.
#include "imagelib/helpers/matrix_alloc.h"

#include <cstring>

#include "imagelib/helpers/helper_alloc.h"
#include "imagelib/services/result_codes.h"

namespace {

// Builds vectors, row-pointer matrices and row views through a few templates that the typed
// exported functions instantiate. Each successful request yields a single block whose start is the
// returned pointer, which is why one Release template serves every kind. Sizes and view bounds are
// tested before memory is requested and the output is written last, so a failed call leaves
// nothing to undo. A view points into its base buffer, which must therefore outlive it.
template <typename T>
int32_t AllocVector(uint32_t count, T** out)
{
    T* v = AllocateZeroed<T>(count);
    if (!v) return 0;
    *out = v;
    return 1;
}

template <typename T>
int32_t AllocMatrix(int64_t rows, int64_t columns, T*** out)
{
    // Tested while still signed, because the casts below would turn a negative size into a huge
    // one.
    if (rows < 0 || columns < 0) return 0;
    uint64_t rowBytes = 0, bytes = 0;
    // Each row costs its elements plus one pointer: 3 rows of 5 int32_t take 3 x (20 + 8) = 84
    // bytes with 8-byte pointers. Column counts come from 32-bit arguments, so adding the pointer
    // size cannot wrap.
    if (__builtin_mul_overflow(uint64_t(columns), sizeof(T), &rowBytes) ||
        __builtin_mul_overflow(uint64_t(rows), rowBytes + sizeof(T*), &bytes))
        return 0;
    auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, kAllocZeroFill));
    if (!block) return 0;
    T** rowPointers = reinterpret_cast<T**>(block);
    // Elements start right behind the pointer table, at byte 24 for 3 rows of 8-byte pointers.
    uint8_t* first = block + rows * sizeof(T*);
    // Rows follow each other without padding, so the elements can also be walked as one run from
    // row 0.
    for (int64_t i = 0; i < rows; ++i) rowPointers[i] = reinterpret_cast<T*>(first + i * rowBytes);
    *out = rowPointers;
    return 1;
}

// Everything the view addresses must lie inside the base's rows x row length elements.
bool ViewInsideBase(int64_t baseRows, int64_t baseRowLength, int64_t viewRows, int64_t viewColumns,
                    int64_t firstRow, int64_t firstColumn)
{
    if (baseRows < 0 || baseRowLength < 0 || viewRows < 0 || viewColumns < 0 || firstRow < 0 ||
        firstColumn < 0)
        return false;
    // An empty view addresses nothing, so its offsets need not lie inside the base; the formula
    // below assumes a last row.
    if (viewRows == 0) return true;
    // One past the last element of the last view row. For a base of 4 rows of 10, a 2 x 3 view
    // from row 1, column 2 ends at 2 x 10 + 2 + 3 = 25, within 40. Only this end is tested, so a
    // view row may run on into the next base row.
    const int64_t end = (firstRow + viewRows - 1) * baseRowLength + firstColumn + viewColumns;
    return end <= baseRows * baseRowLength;
}

template <typename T>
int32_t CreateView(T* base, int32_t baseRows, int32_t baseRowLength, T*** out, int32_t viewRows,
                   int32_t viewColumns, int32_t firstRow, int32_t firstColumn)
{
    if (!ViewInsideBase(baseRows, baseRowLength, viewRows, viewColumns, firstRow, firstColumn))
        return 0;
    // viewRows is known not to be negative by now, so the unsigned cast keeps its value.
    T** rows = AllocateZeroed<T*>(uint64_t(viewRows));
    if (!rows) return 0;
    for (int64_t i = 0; i < viewRows; ++i)
        rows[i] = base + ((firstRow + i) * int64_t(baseRowLength) + firstColumn);
    *out = rows;
    return 1;
}

template <typename T>
int32_t Release(T* const* p)
{
    // The guard covers p itself; *p is handed on even when null. For a matrix this block includes
    // the elements, for a view just the pointers.
    if (p) FreeMemory(*p);
    return 1;
}

}  // namespace

int32_t AllocByteVector(uint32_t count, uint8_t** out) { return AllocVector(count, out); }
int32_t AllocShortVector(uint32_t count, int16_t** out) { return AllocVector(count, out); }
int32_t AllocIntVector(uint32_t count, int32_t** out) { return AllocVector(count, out); }
int32_t AllocLongVector(uint32_t count, int64_t** out) { return AllocVector(count, out); }
int32_t AllocULongVector(uint32_t count, uint64_t** out) { return AllocVector(count, out); }

int32_t AllocByteMatrix(int32_t rows, int32_t columns, uint8_t*** out) { return AllocMatrix(rows, columns, out); }
int32_t AllocIntMatrix(int32_t rows, int32_t columns, int32_t*** out) { return AllocMatrix(rows, columns, out); }
int32_t AllocLongMatrix(int32_t rows, int32_t columns, int64_t*** out) { return AllocMatrix(rows, columns, out); }
// Unsigned columns widen to int64_t unchanged, so a count above INT32_MAX is not mistaken for a
// negative one.
int32_t AllocULongMatrix(int32_t rows, uint32_t columns, uint64_t*** out) { return AllocMatrix(rows, columns, out); }

int32_t CreateRowView(uint8_t* base, int32_t baseRows, int32_t baseRowLength, uint8_t*** out,
                      int32_t viewRows, int32_t viewColumns, int32_t, int32_t firstRow, int32_t firstColumn)
{
    // The unnamed argument between viewColumns and firstRow is dropped; the neighbouring arguments
    // share one type, so their order needs care.
    return CreateView(base, baseRows, baseRowLength, out, viewRows, viewColumns, firstRow, firstColumn);
}

int32_t CreateIntRowView(int32_t* base, int32_t baseRows, int32_t baseRowLength, int32_t*** out,
                         int32_t viewRows, int32_t viewColumns, int32_t, int32_t firstRow, int32_t firstColumn)
{
    return CreateView(base, baseRows, baseRowLength, out, viewRows, viewColumns, firstRow, firstColumn);
}

int32_t CreateLongRowView(int64_t* base, int32_t baseRows, int32_t baseRowLength, int64_t*** out,
                          int32_t viewRows, int32_t viewColumns, int32_t, int32_t firstRow, int32_t firstColumn)
{
    return CreateView(base, baseRows, baseRowLength, out, viewRows, viewColumns, firstRow, firstColumn);
}

int32_t FreeByteVector(uint8_t** p) { return Release(p); }
int32_t FreeShortVector(int16_t** p) { return Release(p); }
int32_t FreeIntVector(int32_t** p) { return Release(p); }
int32_t FreeLongVector(int64_t** p) { return Release(p); }
int32_t FreeULongVector(uint64_t** p) { return Release(p); }
int32_t FreeByteMatrix(uint8_t*** p) { return Release(p); }
int32_t FreeIntMatrix(int32_t*** p) { return Release(p); }
int32_t FreeLongMatrix(int64_t*** p) { return Release(p); }
int32_t FreeULongMatrix(uint64_t*** p) { return Release(p); }

int32_t ReportUnsupportedPlatform(char* text, int32_t, int64_t* status)
{
    // An array, not a pointer, so that sizeof below counts the whole text with its terminating
    // zero.
    static const char kNotice[] = "This code does not support this not Windows OS.";
    if (text) std::memcpy(text, kNotice, sizeof kNotice);
    if (status) *status = ERR_NOTSUPPORT;
    return 0;
}
