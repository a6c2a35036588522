#include "codec/BitWriter.h"

#include "platform/AudioOutputLine.h"
#include "platform/Streams.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cstring>

namespace zarnv2 {

BitWriter::BitWriter(OutputStream& os, int size) : os(&os), size(size), isOS(true) {}

BitWriter::BitWriter(AudioOutputLine* sdl, int size) : sdl(sdl), size(size), isOS(false) {}

// One mask per bit number 0 to 30: there is no 32nd.
void BitWriter::tooWide() { throw IndexOutOfBoundsException(outOfBoundsMessage(31, 31)); }

// More bits than the frame holds would make a frame longer than its size.
void BitWriter::full(int bits) const {
    throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(getSizeInBits()) + bits - 1,
                                                       static_cast<int64_t>(size) * 8));
}

void BitWriter::handOn() {
    if (buffered_ == 0) return;
    if (isOS) {
        os->write(buffer_, buffered_);
    } else {
        if (sdl == nullptr) throw NullPointerException("No audio output line");
        sdl->write(buffer_, 0, buffered_);
    }
    buffered_ = 0;
}

void BitWriter::close() {
    if (bitIndex > 0) {
        const uint8_t last = static_cast<uint8_t>(currentByte << (8 - bitIndex));
        bitIndex = 0;
        currentByte = 0;
        buffer_[buffered_++] = last;
        ++counter;
        if (buffered_ == kBuffer) handOn();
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
