#include "tests/emulator/render_cache.h"

#include <list>
#include <mutex>
#include <string>
#include <tuple>

#include "tests/emulator/buffer_pool.h"

namespace pelvox::emulator {
namespace {

// Two A4 300-dpi colour pages and some room: enough for a duplex feeder of one content.
constexpr size_t kBudgetBytes = size_t{64} << 20;

struct Key {
    pages::ContentKind kind;
    uint8_t level;
    uint32_t salt;
    uint32_t pixels, lines, bitsPerPixel, dpi;
    int sheet, side;

    bool operator==(const Key& o) const
    {
        return std::tie(kind, level, salt, pixels, lines, bitsPerPixel, dpi, sheet, side) ==
               std::tie(o.kind, o.level, o.salt, o.pixels, o.lines, o.bitsPerPixel, o.dpi, o.sheet, o.side);
    }
};

struct Entry {
    Key key;
    SharedBytes page;
};

struct Cache {
    std::mutex mutex;
    std::list<Entry> entries;  // most recently used first
    size_t bytes = 0;
};

Cache& TheCache()
{
    // Never destroyed: its pages go back to the buffer pool, which outlives everything.
    static Cache* cache = new Cache;
    return *cache;
}

bool DependsOnSheet(pages::ContentKind kind)
{
    return kind == pages::ContentKind::kPattern || kind == pages::ContentKind::kText;
}

SharedBytes Render(const pages::ContentChoice& content, const pages::Geometry& g, int sheet, int side)
{
    Bytes raster = BufferPool::Take((size_t)g.BytesPerLine() * g.lines);
    pages::RenderPageInto(content, g, sheet, side, raster);
    return BufferPool::Share(std::move(raster));
}

}  // namespace

SharedBytes RenderedSide(const pages::ContentChoice& content, const pages::Geometry& g, int sheet, int side)
{
    if (content.kind == pages::ContentKind::kPnm || content.kind == pages::ContentKind::kFeeder)
        return Render(content, g, sheet, side);
    const bool perSheet = DependsOnSheet(content.kind);
    const Key key{content.kind, content.level, perSheet ? content.salt : 0, g.pixels, g.lines, g.bitsPerPixel, g.dpi,
                  perSheet ? sheet : 0, perSheet ? side : 0};
    Cache& c = TheCache();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
            if (!(it->key == key)) continue;
            c.entries.splice(c.entries.begin(), c.entries, it);
            return it->page;
        }
    }
    // Rendered outside the lock; a page another thread added meanwhile is simply kept twice
    // until one of them ages out.
    SharedBytes page = Render(content, g, sheet, side);
    if (page->size() > kBudgetBytes) return page;
    std::lock_guard<std::mutex> lock(c.mutex);
    c.entries.push_front(Entry{key, page});
    c.bytes += page->size();
    while (c.bytes > kBudgetBytes) {
        c.bytes -= c.entries.back().page->size();
        c.entries.pop_back();
    }
    return page;
}

}  // namespace pelvox::emulator
