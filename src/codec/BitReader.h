#pragma once
// Delivers the bits of one frame of fixed byte length from a stream, in the
// bit order of BitWriter, and moves the stream to the end of the frame on close.

#include "codec/BitOrder.h"

#include <cstdint>
#include <memory>

namespace zarnv2 {

class InputStream;

class BitReader {
public:
    // Fetches the frame's first byte at once.
    BitReader(InputStream& is, int size);
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    // The next `bits` bits, the first read as bit 0; 0 for bits <= 0.
    // IndexOutOfBoundsException when the frame has fewer bits left.
    int readInteger(int bits) {
        if (bits <= 0) return 0;
        // Bit i lands on bit i mod 32, as a 32-bit shift would place it.
        uint32_t result = 0;
        while (bits > 32) {
            result |= take(32);
            bits -= 32;
        }
        return static_cast<int>(result | take(bits));
    }
    int readBit() { return static_cast<int>(take(1)); }
    // Bits delivered so far plus 8.
    int getPos() const { return static_cast<int>(pos_ + 8); }
    // Consumes the rest of the frame from the stream.
    void close();

private:
    uint32_t take(int bits) {
        if (pos_ + bits > limit_) pastTheEnd();
        if (((pos_ + bits + 7) >> 3) > fetched_) fetchRest();
        const uint64_t window = bitorder::loadLittleEndian(bytes_ + (pos_ >> 3)) >> (pos_ & 7);
        pos_ += bits;
        return static_cast<uint32_t>(window & ((uint64_t{1} << bits) - 1));
    }
    [[noreturn]] static void pastTheEnd();
    void fetchRest();

    // The frame is fetched here, the bits of each byte reversed (BitOrder.h):
    // its first byte at construction, the rest in one go when the first bit
    // beyond it is asked for. Eight zero bytes follow the frame so that any
    // field can be read with one 64-bit load.
    static constexpr int kInline = 1408;
    static constexpr int kPadding = 8;

    InputStream& is;
    int size;
    int fetched_ = 0;    // bytes taken from the stream
    int64_t pos_ = 0;    // bits delivered
    int64_t limit_;      // bits the frame holds
    uint8_t* bytes_;
    std::unique_ptr<uint8_t[]> heap_;
    uint8_t inline_[kInline + kPadding];
};

}  // namespace zarnv2
