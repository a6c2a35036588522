#pragma once
// Writes the bits of one frame of fixed byte length.
//
// Bytes fill from their most significant bit (mask 0x80) down; an integer
// field of n bits goes least significant bit first. close pads the frame
// with zero bits up to its length.

#include "codec/BitOrder.h"

#include <cstdint>

namespace zarnv2 {

class OutputStream;

class BitWriter {
public:
    // The frame's bytes go to os (a file, a buffer, or the sound line through
    // its stream).
    BitWriter(OutputStream& os, int size);
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

    // Bits 0 .. bits-1 of value, bit 0 first; nothing for bits <= 0;
    // IndexOutOfBoundsException for more than 31 bits, and for bits beyond
    // the frame's size.
    void writeInteger(int value, int bits) {
        if (bits <= 0) return;
        if (bits > 31) tooWide();
        append(static_cast<uint32_t>(value) & ((1u << bits) - 1), bits);
    }
    void writeBit(bool bit) { append(bit ? 1u : 0u, 1); }
    void writeBit(int bit) { writeBit(bit == 1); }  // a 1 bit for 1, else a 0 bit
    int getSizeInBits() const { return counter * 8 + bitIndex; }
    // Hands on the partly filled byte and zeros up to size bytes.
    void close();

private:
    // The frame is collected with the bits of each byte reversed (BitOrder.h):
    // a field goes in above the pending bits, whole words move to the buffer,
    // and bytes are turned back as they are handed on.
    void append(uint32_t field, int bits) {
        if (static_cast<int64_t>(getSizeInBits()) + bits > static_cast<int64_t>(size) * 8) full(bits);
        pending_ |= static_cast<uint64_t>(field) << bitIndex;
        bitIndex += bits;
        if (bitIndex >= 32) putWord();
    }
    void putWord();
    void putByte(uint8_t b);
    [[noreturn]] static void tooWide();
    [[noreturn]] void full(int bits) const;
    void handOn();

    // The frame is collected here and handed on whole (or in pieces of this
    // size for frames longer than the longest of the format, 1403 bytes).
    static constexpr int kBuffer = 1408;

    int bitIndex = 0;  // bits pending in pending_, 0..31 between calls
    OutputStream& os;
    int counter = 0;  // whole bytes written so far
    int size;
    uint64_t pending_ = 0;  // the pending bits, the first written lowest
    int buffered_ = 0;
    uint8_t buffer_[kBuffer];
};

}  // namespace zarnv2
