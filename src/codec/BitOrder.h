#pragma once
// Frames store every field least significant bit first in bytes filled from
// their most significant bit. With the bits of every byte reversed, the same
// frame is a plain little-endian bit string: the first bit is bit 0 of byte
// 0, and a field is a run of bits read or written as one number.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zarnv2::bitorder {

// The bits of every byte of p[0 .. n) reversed, in place.
inline void reverseBytes(uint8_t* p, size_t n) {
    const auto swap = [](uint64_t v) {
        v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
        v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
        return ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
    };
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        v = swap(v);
        std::memcpy(p + i, &v, 8);
    }
    for (; i < n; ++i) p[i] = static_cast<uint8_t>(swap(p[i]));
}

// Eight bytes as one little-endian number.
inline uint64_t loadLittleEndian(const uint8_t* p) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    }
    return v;
}

// The low 32 bits of v as four little-endian bytes.
inline void storeLittleEndian(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace zarnv2::bitorder
