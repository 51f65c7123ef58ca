#include "imagelib/services/block_registry.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<const void*, uint64_t> sizes;
};

// Never destroyed: blocks may be released from static destructors after main.
Registry& Blocks()
{
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

void RecordLibraryBlock(void* oldBlock, void* newBlock, uint64_t size)
{
    if (!newBlock) return;
    Registry& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    if (oldBlock == newBlock) {
        auto it = r.sizes.find(newBlock);
        if (it != r.sizes.end()) {
            it->second = std::max(it->second, size);
            return;
        }
    } else if (oldBlock) {
        r.sizes.erase(oldBlock);
    }
    r.sizes[newBlock] = size;
}

void ForgetLibraryBlock(void* block)
{
    if (!block) return;
    Registry& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    r.sizes.erase(block);
}

bool FindLibraryBlock(const void* block, uint64_t* size)
{
    if (!block) return false;
    Registry& r = Blocks();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = r.sizes.find(block);
    if (it == r.sizes.end()) return false;
    if (size) *size = it->second;
    return true;
}
