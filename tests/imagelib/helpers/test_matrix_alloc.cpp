// Vectors, one-block matrices and row views: layout, refusals and release.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"

namespace {

// Counts the library's memory in use while the test runs.
class TrackedMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starting from zero lets the tests compare absolute byte counts, whatever ran before
        // them.
        MemoryUsage_Reset();
        SetDebugLevel(0x20000000);
    }
    void TearDown() override
    {
        // This runs even after a failed ASSERT, so the debug level and the count do not leak into
        // later tests.
        SetDebugLevel(0);
        MemoryUsage_Reset();
    }
};

TEST_F(TrackedMemory, ByteMatrixIsOneBlockReleasedAtOnce)
{
    uint8_t** m = nullptr;
    ASSERT_EQ(AllocByteMatrix(3, 5, &m), 1);
    EXPECT_EQ(MemoryUsage_Current(), 39u + 24u);  // 3 x (5 + 8) bytes, tracked with its node
    // Three 8-byte row pointers come first, so the data starts at byte 24 and the rows follow
    // without padding at 24, 29 and 34, ending at byte 39.
    const uint8_t* block = reinterpret_cast<const uint8_t*>(m);
    EXPECT_EQ(m[0], block + 24);
    EXPECT_EQ(m[1], block + 29);
    EXPECT_EQ(m[2], block + 34);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_EQ(m[r][c], 0);
    // Since the pointer keeps its old value after release, a null check cannot tell that the
    // matrix is gone; the caller must not use or free it again.
    uint8_t** kept = m;
    EXPECT_EQ(FreeByteMatrix(&m), 1);
    EXPECT_EQ(m, kept);  // the caller's pointer is not cleared
    EXPECT_EQ(MemoryUsage_Current(), 0u);
}

TEST_F(TrackedMemory, WideMatricesAndVectors)
{
    int64_t** l = nullptr;
    ASSERT_EQ(AllocLongMatrix(4, 3, &l), 1);
    l[3][2] = -7;
    // The last element must end exactly at the end of the block: 32 bytes of row pointers plus 96
    // bytes of data make 128.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&l[3][2]) + 8, reinterpret_cast<uint8_t*>(l) + 4 * 8 + 12 * 8);
    FreeLongMatrix(&l);
    int32_t* v = nullptr;
    ASSERT_EQ(AllocIntVector(6, &v), 1);
    // Six 4-byte integers take 24 bytes, and the tracking node adds another 24.
    EXPECT_EQ(MemoryUsage_Current(), 24u + 24u);
    EXPECT_EQ(v[5], 0);
    FreeIntVector(&v);
    EXPECT_EQ(MemoryUsage_Current(), 0u);
}

TEST(MatrixAlloc, RequestsThatDoNotFitFail)
{
    // A recognisable non-null value shows that a failed request leaves the output pointer
    // untouched; it is compared and never dereferenced.
    uint64_t** u = reinterpret_cast<uint64_t**>(0x1);
    uint64_t** before = u;
    EXPECT_EQ(AllocULongMatrix(0x7FFFFFFF, 0xFFFFFFFFu, &u), 0);  // would wrap in 32 bits
    EXPECT_EQ(u, before);
    int32_t** m = nullptr;
    EXPECT_EQ(AllocIntMatrix(-1, 4, &m), 0);
    // The element count is 2^32, which would become 0 in 32-bit arithmetic and look like a tiny
    // request.
    EXPECT_EQ(AllocIntMatrix(0x10000, 0x10000, &m), 0);  // 16 GiB
    EXPECT_EQ(m, nullptr);
    uint64_t* big = nullptr;
    EXPECT_EQ(AllocULongVector(0xFFFFFFFFu, &big), 0);  // 32 GiB
    EXPECT_EQ(big, nullptr);
}

TEST(MatrixAlloc, RowViewsStayInsideTheirBase)
{
    std::vector<uint8_t> base(10 * 100);
    for (size_t i = 0; i < base.size(); ++i) base[i] = uint8_t(i);
    struct Case {
        // Columns are counted within the base's 100-byte lines. The view of 4 x 10 at (6, 90) ends
        // exactly at byte 1000 and is accepted, while 1 x 11 at (9, 90) would end at 1001. An
        // empty view is valid too.
        int32_t rows, columns, firstRow, firstColumn, ok;
    } cases[] = {{10, 100, 0, 0, 1}, {5, 100, 5, 0, 1}, {4, 10, 6, 90, 1},
                 {10, 100, 5, 0, 0},  // runs five rows past the base
                 {1, 11, 9, 90, 0},   // the last row's end passes the base
                 {2, 3, -1, 0, 0},   {0, 0, 0, 0, 1}};
    for (const Case& c : cases) {
        uint8_t** view = nullptr;
        EXPECT_EQ(CreateRowView(base.data(), 10, 100, &view, c.rows, c.columns, 1, c.firstRow, c.firstColumn), c.ok)
            << c.rows << "x" << c.columns << " at " << c.firstRow << "," << c.firstColumn;
        // A refused view leaves the pointer null, so there is nothing to inspect or release.
        if (!c.ok) {
            EXPECT_EQ(view, nullptr);
            continue;
        }
        // The empty view has no first row to look at, but it is still released below.
        if (c.rows > 0) {
            EXPECT_EQ(view[0], base.data() + c.firstRow * 100 + c.firstColumn);
            EXPECT_EQ(view[c.rows - 1][c.columns - 1], base[(c.firstRow + c.rows - 1) * 100 + c.firstColumn + c.columns - 1]);
        }
        FreeByteMatrix(&view);  // releases the pointers only; the base stays usable
    }
    std::vector<int64_t> longs(6 * 4);
    int64_t** lv = nullptr;
    ASSERT_EQ(CreateLongRowView(longs.data(), 6, 4, &lv, 2, 2, 3, 4, 2), 1);
    EXPECT_EQ(lv[1], longs.data() + 5 * 4 + 2);
    FreeLongMatrix(&lv);
}

TEST(MatrixAlloc, UnsupportedPlatformNotice)
{
    char text[64];
    // The filler makes any byte written past the message visible: 47 characters and the terminator
    // occupy indexes 0 to 47.
    std::memset(text, 'x', sizeof text);
    int64_t status = 0;
    EXPECT_EQ(ReportUnsupportedPlatform(text, 0, &status), 0);
    EXPECT_STREQ(text, "This code does not support this not Windows OS.");
    EXPECT_EQ(text[48], 'x');  // exactly 48 bytes written
    EXPECT_EQ(status, -1014);
}

}  // namespace
