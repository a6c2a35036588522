#pragma once
// Frames store every field least significant bit first in bytes filled from
// their most significant bit: a field read or written as one big-endian bit
// run is the field's value with its bits reversed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zarnv2::bitorder {

constexpr std::array<uint8_t, 256> kReversedBytes = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
        t[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
    }
    return t;
}();

// The low n bits of v in reverse order (1 <= n <= 32).
inline uint32_t reverse(uint32_t v, int n) {
    if (n <= 8) return static_cast<uint32_t>(kReversedBytes[v & 0xFF]) >> (8 - n);
    if (n <= 16) {
        const uint32_t r = (static_cast<uint32_t>(kReversedBytes[v & 0xFF]) << 8) | kReversedBytes[(v >> 8) & 0xFF];
        return r >> (16 - n);
    }
    const uint32_t r = (static_cast<uint32_t>(kReversedBytes[v & 0xFF]) << 24) |
                       (static_cast<uint32_t>(kReversedBytes[(v >> 8) & 0xFF]) << 16) |
                       (static_cast<uint32_t>(kReversedBytes[(v >> 16) & 0xFF]) << 8) |
                       static_cast<uint32_t>(kReversedBytes[v >> 24]);
    return r >> (32 - n);
}

// Eight bytes as one big-endian number.
inline uint64_t loadBigEndian(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__GNUC__)
    return __builtin_bswap64(v);
#else
    uint64_t r = 0;
    for (int i = 0; i < 8; ++i) r = (r << 8) | p[i];
    return r;
#endif
}

}  // namespace zarnv2::bitorder
