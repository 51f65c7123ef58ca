// Memory statistics of the library allocator, kept while bit 29 of the debug word is
// set: one node per tracked block, each block counted with its size plus the node's 24
// bytes. Nodes come from the system allocator directly so the statistics never fail an
// allocation. A grown block keeps the larger of its old and new tracked size.
#include <cstdlib>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

constexpr uint64_t kNodeSize = 24;

struct UsageNode {
    void* block;
    uint32_t size;
    UsageNode* next;
};

struct MemoryUsage {
    UsageNode* pFirst = nullptr;
    uint32_t unMemoryUsage = 0;
    uint32_t unMemoryUsageMax = 0;
};

MemoryUsage& Usage()
{
    static MemoryUsage usage;
    return usage;
}

bool Tracking() { return GetDebugLevel() & kDebugMemoryStats; }

UsageNode** FindLink(void* block)
{
    UsageNode** link = &Usage().pFirst;
    while (*link && (*link)->block != block) link = &(*link)->next;
    return link;
}

}  // namespace

void MemoryUsage_Add(void* oldBlock, void* newBlock, uint64_t size)
{
    if (!newBlock || !Tracking()) return;
    MemoryUsage& u = Usage();
    UsageNode* node = oldBlock ? *FindLink(oldBlock) : nullptr;
    if (!node) {
        UsageNode** link = FindLink(nullptr);  // the end of the list
        node = static_cast<UsageNode*>(std::calloc(1, sizeof(UsageNode)));
        if (!node) {
            MDBG(kLogExport, "", "", "[%s:%d] %s Warning!!Memory allocation failed on MemoryUsage.\n",
                 VELTRO_HERE);
            return;
        }
        *link = node;
    }
    uint64_t tracked = size + kNodeSize;
    if (tracked > node->size) {
        uint64_t grown = uint64_t(u.unMemoryUsage) + (tracked - node->size);
        u.unMemoryUsage = grown > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(grown);
        node->size = tracked > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(tracked);
    }
    node->block = newBlock;
    if (u.unMemoryUsage > u.unMemoryUsageMax) u.unMemoryUsageMax = u.unMemoryUsage;
}

void MemoryUsage_Sub(void* block)
{
    if (!block || !Tracking()) return;
    UsageNode** link = FindLink(block);
    UsageNode* node = *link;
    if (!node) return;
    MemoryUsage& u = Usage();
    u.unMemoryUsage = node->size > u.unMemoryUsage ? 0 : u.unMemoryUsage - node->size;
    *link = node->next;
    std::free(node);
}

uint32_t MemoryUsage_Current() { return Usage().unMemoryUsage; }

uint32_t MemoryUsage_Max() { return Usage().unMemoryUsageMax; }

void MemoryUsage_Reset()
{
    MemoryUsage& u = Usage();
    while (u.pFirst) {
        UsageNode* next = u.pFirst->next;
        std::free(u.pFirst);
        u.pFirst = next;
    }
    u.unMemoryUsage = 0;
    u.unMemoryUsageMax = 0;
}
