/*
 * Recycles large byte buffers through one process-wide free list under a mutex. Take moves a
 * buffer out of the list and Give moves one in. Share ties the two together: its deleter calls
 * Give.
 */
#include "tests/emulator/buffer_pool.h"

#include <mutex>
#include <vector>

namespace pelvox::emulator {
namespace {

constexpr size_t kMaxBuffers = 8;

struct Pool {
    std::mutex mutex;
    std::vector<Bytes> free;
};

Pool& ThePool()
{
    // Never destroyed: shared buffers may be dropped during static destruction.
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

Bytes BufferPool::Take(size_t size)
{
    Pool& p = ThePool();
    std::lock_guard<std::mutex> lock(p.mutex);
    size_t best = p.free.size();
    // Best fit: the smallest sufficient capacity wins; best == size() means none yet.
    for (size_t i = 0; i < p.free.size(); ++i)
        if (p.free[i].capacity() >= size && (best == p.free.size() || p.free[i].capacity() < p.free[best].capacity()))
            best = i;
    if (best == p.free.size()) return {};
    Bytes b = std::move(p.free[best]);
    p.free.erase(p.free.begin() + static_cast<std::ptrdiff_t>(best));
    return b;
}

void BufferPool::Give(Bytes&& bytes)
{
    if (bytes.capacity() < (1u << 16)) return;
    Pool& p = ThePool();
    std::lock_guard<std::mutex> lock(p.mutex);
    // A full list drops its oldest buffer, the front one.
    if (p.free.size() >= kMaxBuffers) p.free.erase(p.free.begin());
    p.free.push_back(std::move(bytes));
}

SharedBytes BufferPool::Share(Bytes&& bytes)
{
    return SharedBytes(new Bytes(std::move(bytes)), [](const Bytes* b) {
        // Give may take the storage; delete then frees the Bytes object itself.
        Give(std::move(*const_cast<Bytes*>(b)));
        delete b;
    });
}

}  // namespace pelvox::emulator
