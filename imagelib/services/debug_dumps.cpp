// Debug dumps into the debug directory: images as TIFF files and raw buffers, both only
// with bit 30 of the debug word; and the millisecond clock of the timing lines.
#include <ctime>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/debug_paths.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/tiff_by_mode.h"
#include "pelvox/trusted_file.h"

namespace {

// Writes images and raw buffers into the debug directory when the debug word allows it, and
// supplies a millisecond clock. MDBG_IMGRows gathers separate rows into one block and hands it to
// MDBG_IMG, which finds the TIFF format and builds the path. A refused dump returns silently, so
// callers have no result to check.
bool ImageDumpAllowed(uint32_t level)
{
    uint32_t word = GetDebugLevel();
    // Only the low 16 bits count as the level: with 3 there, levels 0 to 3 pass and 4 is refused.
    return (word & kDebugImages) && (word & 0xFFFF) >= (level & 0xFFFF);
}

bool DumpArgumentsUsable(int32_t width, int32_t lines, int32_t bytesPerLine, const char* name)
{
    return width > 0 && lines > 0 && bytesPerLine > 0 && name && name[0];
}

}  // namespace

void MDBG_IMG(uint32_t level, const void* image, int32_t width, int32_t lines,
              int32_t bytesPerLine, uint32_t kind, uint32_t xRes, uint32_t yRes,
              const char* name)
{
    int32_t bits = 0, samples = 0;
    if (!ImageDumpAllowed(level) || !image || !DumpArgumentsUsable(width, lines, bytesPerLine, name) ||
        !TiffFormatOfKind(kind, bits, samples))
        return;
    char path[kDebugPathMax];
    if (!BuildDebugFilePath(path, name, true)) return;
    WriteTiff(image, width, lines, bytesPerLine, bits, samples, xRes, yRes, path);
}

void MDBG_IMGRows(uint32_t level, const uint8_t* const* rows, int32_t width, int32_t lines,
                  int32_t bytesPerLine, uint32_t kind, uint32_t xRes, uint32_t yRes,
                  const char* name)
{
    if (!ImageDumpAllowed(level) || !rows || !DumpArgumentsUsable(width, lines, bytesPerLine, name))
        return;
    // Widened before multiplying: 70000 lines of 40000 bytes make 2800000000, more than 32 signed
    // bits hold.
    uint64_t size = uint64_t(lines) * uint64_t(bytesPerLine);
    auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0));
    if (!block) return;
    for (int32_t y = 0; y < lines; ++y)
        std::memcpy(block + uint64_t(y) * bytesPerLine, rows[y], size_t(bytesPerLine));
    MDBG_IMG(level, block, width, lines, bytesPerLine, kind, xRes, yRes, name);
    FreeMemory(block);
}

void MDBG_RAWLv(uint32_t level, const void* data, uint32_t size, const char* name)
{
    uint32_t word = GetDebugLevel();
    if (word == 0 || !(word & kDebugImages) || (word & kDebugLevelMask) < level || !name ||
        !data || size == 0)
        return;
    char path[kDebugPathMax];
    // A slash is put in even after a directory that ends in one; "/tmp/d/" gives "/tmp/d//name",
    // which names the same file.
    if (!BuildDebugFilePath(path, name, false)) return;
    WriteTrustedFile(path, data, size, true);
}

// With a debug word of 0, *ms keeps what the caller put there. The clock is monotonic, so only
// differences between two calls mean anything; 2 s and 345678901 ns give 2345.
void MGetTickCount(int64_t* ms)
{
    if (!ms || GetDebugLevel() == 0) return;
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        *ms = 0;
        return;
    }
    *ms = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
