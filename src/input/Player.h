#pragma once
// Frame-by-frame MPEG audio decoding over libmpg123, reading from one of our
// input streams through libmpg123's reader callbacks. Output is signed 16-bit
// at the first frame's rate and channel count (later frames of another format
// are converted to it), every frame whole (no gapless trimming), one write
// per frame.

#include "input/AudioDevice.h"
#include "input/Decoder.h"
#include "platform/Streams.h"

#include <exception>
#include <vector>

struct mpg123_handle_struct;

namespace zarnv2 {

class Player {
public:
    // Calls device.open(decoder) before it returns. MP3LibraryException when
    // the library cannot be set up.
    Player(InputStream& stream, AudioDevice& device);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Decodes up to `frames` frames, each into one device.write. At the end of
    // the stream: device.flush, device.close, the position read, the input
    // closed; every later call does nothing. False once the stream has ended.
    // Library failures are MP3LibraryException; failures of the input stream
    // pass through unchanged.
    bool play(int frames);
    bool isComplete() const { return complete_; }
    int getPosition() const { return lastPosition_; }

private:
    bool decodeFrame();
    void finish();
    void holdFormat(int rate, int channels);
    bool endedInLastFrame() const;
    static long readCallback(void* self, void* buf, size_t count);
    static long seekCallback(void* self, long offset, int whence);

    InputStream& stream_;
    AudioDevice& device_;
    Decoder decoder_;
    mpg123_handle_struct* handle_ = nullptr;
    std::exception_ptr inputFailure_;
    std::vector<int16_t> samples_;
    bool complete_ = false;
    bool inputEnded_ = false;  // the input stream has reported its end
    bool decodedAny_ = false;
    int lastPosition_ = 0;
};

}  // namespace zarnv2
