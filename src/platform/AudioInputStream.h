#pragma once
// A stream of sound bytes with their format and length in sample frames.
// Reads hand out whole frames only: the bytes of a frame that a read of the
// source cut short are kept for the next read.

#include "platform/AudioFormat.h"
#include "platform/Streams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zarnv2 {

class AudioInputStream : public InputStream {
public:
    // frameLength in sample frames, or AudioSystem::NOT_SPECIFIED for a stream
    // that runs until its source ends.
    AudioInputStream(std::shared_ptr<InputStream> stream, AudioFormat format, int64_t frameLength);

    const AudioFormat& getFormat() const { return format_; }
    int64_t getFrameLength() const { return frameLength_; }

    // Only for a frame size of one byte; IOException otherwise.
    int read() override;
    int read(uint8_t* b, int len) override;
    using InputStream::read;
    int64_t skip(int64_t n) override;
    // The source's estimate, never more than the bytes left of frameLength.
    int available() override;
    void close() override;

private:
    std::shared_ptr<InputStream> stream_;
    AudioFormat format_;
    int64_t frameLength_;
    int frameSize_;
    int64_t framePos_ = 0;
    std::vector<uint8_t> pushBack_;
};

}  // namespace zarnv2
