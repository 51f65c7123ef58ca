// A caller's buffer whose last byte sits right before a page the process may not touch,
// so a read or a write past its end faults at once, with or without a sanitizer.
#pragma once

#include <cstddef>
#include <cstdint>

class GuardedBlock {
public:
    // size bytes, each set to fill; size 0 gives an empty block that ends at the guard.
    explicit GuardedBlock(size_t size, uint8_t fill = 0x77);
    ~GuardedBlock();
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // Whether every byte still holds `fill`.
    bool AllBytesAre(uint8_t fill) const;

private:
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};
