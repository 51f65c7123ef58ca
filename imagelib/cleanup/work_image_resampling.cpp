// The gray-quality work image: replication up, smoothed subsampling down.
#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/interface/services/logger.h"

#include <algorithm>

WorkGeometry GrayWorkGeometry(uint64_t width, uint64_t height)
{
    WorkGeometry g;
    const uint64_t longer = std::max(width, height);
    if (longer == 0) return g;
    g.times = int64_t(longer / 1000);
    if (g.times >= 1) {
        g.w = width / uint64_t(g.times);
        g.h = height / uint64_t(g.times);
        return g;
    }
    uint64_t f = 2000 / longer;
    if (f > 1 && longer * f < 2000) ++f;
    g.times = -int64_t(f);
    g.w = width * f;
    g.h = height * f;
    return g;
}

void ShrinkingOri(const uint8_t* in, uint8_t* out, uint16_t type, int64_t width, int64_t height,
                  int64_t* outH, int64_t* outW, uint64_t ystep, uint64_t xstep, int32_t reserve)
{
    MDBG(4, "", kGrayTrace3, "->[%s:%d] %s in\n", VELTRO_HERE);
    MDBG(7, "", kGrayTrace3, "[%s:%d] pIn[0]=%d\n%38sx=%d\n%38sy=%d\n%32sreserve=%d\n", GRAY_HERE,
         in ? in[0] : 0, "", int(ystep), "", int(xstep), "", reserve);
    if (type != 8 || !in || !out || ystep == 0 || xstep == 0 || width <= 0 || height <= 0) {
        MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out(Mode not Support) \n", VELTRO_HERE);
        return;
    }
    int64_t cols = width / int64_t(xstep), rows = height / int64_t(ystep);
    if (*outW > 0 && cols > *outW) cols = *outW;
    if (*outH > 0 && rows > *outH) rows = *outH;
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t y = r * int64_t(ystep);
        const uint8_t* row = in + y * width;
        const bool inner = y != 0 && y != height - 1;
        for (int64_t c = 0; c < cols; ++c) {
            const int64_t x = c * int64_t(xstep);
            uint8_t v = row[x];
            if (inner && x != 0 && x != width - 1) {
                const uint8_t* up = row - width;
                const uint8_t* down = row + width;
                int sum = up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x + 1] + down[x - 1] + down[x] + down[x + 1];
                v = uint8_t((sum / 8 + v) / 2);
            }
            out[r * cols + c] = v;
        }
    }
    *outH = rows;
    *outW = cols;
    MDBG(4, "", kGrayTrace3, "<-[%s:%d] %s out\n", VELTRO_HERE);
}

int ReduceEnlarge(const uint8_t* in, uint8_t* out, uint64_t width, uint64_t height, uint64_t new_w,
                  uint64_t new_h, int64_t times)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    if (times < 0) {
        const uint64_t f = uint64_t(-times);
        MDBG(9, "", kGrayTrace2, "[%s:%d] Room out.\n", GRAY_HERE);
        MDBG(10, "", kGrayTrace2, "[%s:%d] times=%d,newh=%d, neww=%d\n", GRAY_HERE, int(times), int(new_h), int(new_w));
        for (uint64_t i = 0; i < new_h; ++i) {
            const uint8_t* row = in + (i / f) * width;
            uint8_t* o = out + i * new_w;
            for (uint64_t j = 0; j < new_w; ++j) {
                uint64_t c = j / f;
                o[j] = row[c < width ? c : width - 1];
            }
        }
        MDBG(10, "", kGrayTrace2, "[%s:%d] After assign data _output[].\n", GRAY_HERE);
    } else if (new_w > 0 && new_h > 0) {
        MDBG(9, "", kGrayTrace2, "[%s:%d] Room in.\n", GRAY_HERE);
        int64_t rows = int64_t(new_h), cols = int64_t(new_w);
        ShrinkingOri(in, out, 8, int64_t(width), int64_t(height), &rows, &cols, height / new_h, width / new_w, 0);
    }
    MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out\n", VELTRO_HERE);
    return 0;
}
