// Where the Group 4 row coder puts its codes: a growable writer that packs them into
// bytes (first bit in the most significant position), or a counter of their bits.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/blankpage/t4_codes.h"

class G4BitWriter {
public:
    void Reserve(size_t bytes) { bytes_.reserve(bytes); }
    void Put(const T4Code& code)
    {
        acc_ = (acc_ << code.length) | code.bits;
        pending_ += code.length;
        bits_ += code.length;
        if (pending_ >= 32) {
            pending_ -= 32;
            const uint32_t word = uint32_t(acc_ >> pending_);
            const uint8_t out[4] = {uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8),
                                    uint8_t(word)};
            bytes_.insert(bytes_.end(), out, out + 4);
        }
    }
    // Packs the bits still held, the last byte filled up with 0 bits.
    void Flush()
    {
        while (pending_ > 0) {
            const int shift = pending_ >= 8 ? pending_ - 8 : 0;
            const uint8_t byte = uint8_t(pending_ >= 8 ? acc_ >> shift : acc_ << (8 - pending_));
            bytes_.push_back(byte);
            pending_ = shift;
        }
        acc_ = 0;
    }
    uint64_t Bits() const { return bits_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t acc_ = 0;
    int pending_ = 0;
    uint64_t bits_ = 0;
};

class G4BitCounter {
public:
    void Put(const T4Code& code) { bits_ += code.length; }
    uint64_t Bits() const { return bits_; }

private:
    uint64_t bits_ = 0;
};
