#include "codec/BitReader.h"

#include "platform/Streams.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cstring>

namespace zarnv2 {

BitReader::BitReader(InputStream& is, int size) : is(is), size(size) {
    // A frame is at least its first byte, which is fetched whatever the size.
    const int held = std::max(size, 1);
    limit_ = static_cast<int64_t>(held) * 8;
    if (held > kInline) heap_ = std::make_unique<uint8_t[]>(static_cast<size_t>(held + kPadding));
    bytes_ = heap_ ? heap_.get() : inline_;
    std::memset(bytes_, 0, kPadding + 1);
    // A stream at its end leaves the byte 0.
    is.read(bytes_, 1);
    bitorder::reverseBytes(bytes_, 1);
    fetched_ = 1;
}

void BitReader::fetchRest() {
    const int held = static_cast<int>(limit_ / 8);
    const int got = readFully(is, bytes_ + 1, held - 1);
    // Bytes the stream no longer has read as zero bits.
    std::memset(bytes_ + 1 + got, 0, static_cast<size_t>(held - 1 - got + kPadding));
    bitorder::reverseBytes(bytes_ + 1, static_cast<size_t>(got));
    fetched_ = held;
}

void BitReader::pastTheEnd() { throw IndexOutOfBoundsException(outOfBoundsMessage(8, 8)); }

void BitReader::close() {
    const int rest = size - fetched_;
    if (rest <= 0) return;
    // Skipped bytes are read, not skipped: a stream without skip still ends
    // up at the next frame.
    uint8_t sink[4096];
    int left = rest;
    while (left > 0) {
        const int n = readFully(is, sink, std::min(left, static_cast<int>(sizeof sink)));
        if (n <= 0) break;
        left -= n;
    }
    fetched_ = size;
}

}  // namespace zarnv2
