#include "codec/BitWriter.h"

#include "platform/Streams.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cstring>

namespace zarnv2 {

BitWriter::BitWriter(OutputStream& os, int size) : os(os), size(size) {}

// One mask per bit number 0 to 30: there is no 32nd.
void BitWriter::tooWide() { throw IndexOutOfBoundsException(outOfBoundsMessage(31, 31)); }

// More bits than the frame holds would make a frame longer than its size.
void BitWriter::full(int bits) const {
    throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(getSizeInBits()) + bits - 1,
                                                       static_cast<int64_t>(size) * 8));
}

void BitWriter::putWord() {
    if (kBuffer - buffered_ >= 4) {
        bitorder::storeLittleEndian(buffer_ + buffered_, static_cast<uint32_t>(pending_));
        buffered_ += 4;
        counter += 4;
        pending_ >>= 32;
        bitIndex -= 32;
        if (buffered_ == kBuffer) handOn();
        return;
    }
    for (; bitIndex >= 8; bitIndex -= 8, pending_ >>= 8) putByte(static_cast<uint8_t>(pending_));
}

void BitWriter::putByte(uint8_t b) {
    buffer_[buffered_++] = b;
    ++counter;
    if (buffered_ == kBuffer) handOn();
}

void BitWriter::handOn() {
    if (buffered_ == 0) return;
    bitorder::reverseBytes(buffer_, static_cast<size_t>(buffered_));
    os.write(buffer_, buffered_);
    buffered_ = 0;
}

void BitWriter::close() {
    for (; bitIndex >= 8; bitIndex -= 8, pending_ >>= 8) putByte(static_cast<uint8_t>(pending_));
    // A partly filled byte goes as it is: its remaining bits are 0.
    if (bitIndex > 0) {
        putByte(static_cast<uint8_t>(pending_));
        pending_ = 0;
        bitIndex = 0;
    }
    int zeros = size - counter;
    while (zeros > 0) {
        const int n = std::min(zeros, kBuffer - buffered_);
        std::memset(buffer_ + buffered_, 0, static_cast<size_t>(n));
        buffered_ += n;
        counter += n;
        zeros -= n;
        if (buffered_ == kBuffer) handOn();
    }
    handOn();
}

}  // namespace zarnv2
