/*
 * Shrinks a buffer to its whole 2 MiB spans and passes them to madvise, ignoring the result.
 */
#include "driver/pipeline/pipe/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

void AdviseHugePages(void* p, size_t n)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    // Start rounds up, end rounds down: p at 1 MiB with n of 4 MiB gives 2 to 4 MiB.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kHugePage - 1);
    // Without a whole span the unsigned difference could wrap.
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}
