#pragma once
// The output side of the decoding library: the rate and channel count of the
// PCM it gives, which are the stream's own (the library does not resample).

namespace zarnv2 {

class Decoder {
public:
    // Samples of the library's output block: two channels of 1152.
    static constexpr int OUTPUT_BLOCK_SIZE = 2304;

    int getOutputFrequency() const { return frequency_; }
    int getOutputChannels() const { return channels_; }
    int getOutputBlockSize() const { return OUTPUT_BLOCK_SIZE; }

private:
    friend class Player;
    int frequency_ = 0;
    int channels_ = 0;
};

}  // namespace zarnv2
