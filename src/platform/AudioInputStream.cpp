/*
 * Cuts a byte source into whole sample frames and stops at the declared length. The block read
 * does the work: it trims the request, puts kept bytes first, reads the source once and holds back
 * a new partial frame. The single-byte read and skip go through it, so framePos_ advances in one
 * place.
 */
#include "platform/AudioInputStream.h"

#include "platform/AudioSystem.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zarnv2 {

// A frame size that is unknown or zero counts as 1, so the divisions and remainders below never
// divide by zero.
AudioInputStream::AudioInputStream(std::shared_ptr<InputStream> stream, AudioFormat format, int64_t frameLength)
    : stream_(std::move(stream)),
      format_(std::move(format)),
      frameLength_(frameLength),
      frameSize_(format_.getFrameSize() > 0 ? format_.getFrameSize() : 1) {
    if (!stream_) throw NullPointerException("stream is null");
}

int AudioInputStream::read() {
    if (frameSize_ != 1) throw IOException("cannot read a single byte if frame size > 1");
    uint8_t c;
    return read(&c, 1) == 1 ? c : -1;
}

int AudioInputStream::read(uint8_t* b, int len) {
    // With 4-byte frames a request for 10 becomes 8, and one for 3 becomes 0 and returns without
    // touching the source.
    len -= len % frameSize_;
    if (len <= 0) return 0;
    if (frameLength_ != AudioSystem::NOT_SPECIFIED) {
        if (framePos_ >= frameLength_) return -1;
        const int64_t leftBytes = (frameLength_ - framePos_) * frameSize_;
        if (len > leftBytes) len = static_cast<int>(leftBytes);
    }
    int done = 0;
    if (!pushBack_.empty() && len >= static_cast<int>(pushBack_.size())) {
        std::memcpy(b, pushBack_.data(), pushBack_.size());
        done = static_cast<int>(pushBack_.size());
        pushBack_.clear();
    }
    const int r = stream_->read(b + done, len - done);
    // At the end, the bytes of a frame cut short are no frame.
    if (r < 0) return -1;
    done += r;
    // With 4-byte frames, 10 bytes give 8 to the caller and 2 to pushBack_. With less than one
    // frame at hand the result is 0, which does not mean the end.
    const int partial = done % frameSize_;
    if (partial > 0) {
        pushBack_.assign(b + done - partial, b + done);
        done -= partial;
    }
    framePos_ += done / frameSize_;
    return done;
}

int64_t AudioInputStream::skip(int64_t n) {
    // Through read, so that only whole frames are passed over.
    uint8_t buf[4096];
    int64_t done = 0;
    while (done < n) {
        const int r = read(buf, static_cast<int>(std::min<int64_t>(n - done, sizeof buf)));
        // Zero must end the loop too: a remainder smaller than one frame reads as 0 and would
        // otherwise repeat forever.
        if (r <= 0) break;
        done += r;
    }
    return done;
}

int AudioInputStream::available() {
    const int a = stream_->available();
    if (frameLength_ != AudioSystem::NOT_SPECIFIED) {
        const int64_t left = std::max<int64_t>(0, (frameLength_ - framePos_) * frameSize_);
        if (a > left) return static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int>::max()));
    }
    return a;
}

void AudioInputStream::close() { stream_->close(); }

}  // namespace zarnv2
