#pragma once
// What an MPEG audio frame header fixes (its length in bytes, its samples, its
// own sample rate), and a walk over a file's frame headers that counts its
// frames and their play time without decoding them.

#include "platform/File.h"

#include <cstdint>

namespace zarnv2 {

// The fields of one header that passes MPEGProber::isMPEGHeader.
class MPEGFrameHeader {
public:
    explicit MPEGFrameHeader(uint32_t h);

    int version() const { return version_; }  // header bit 19: 1 MPEG-1, 0 MPEG-2 and 2.5
    int layer() const { return layer_; }
    int bitrate() const { return bitrate_; }  // kbit/s; -1 for free format
    // The rate the samples play at: MPEG-2.5 runs at half the MPEG-2 rates.
    int sampleRate() const { return sampleRate_; }
    // Layer III frames of MPEG-2 and 2.5 hold one granule: 576 samples.
    int samplesPerFrame() const { return samplesPerFrame_; }
    // The side information after the header, where a Xing tag begins.
    int sideInfoBytes() const;
    // The frame's length with its padding; 0 for free format (no length).
    int frameBytes() const;
    // The shortest frame of this version and layer: the lowest bitrate at the
    // highest rate, without padding.
    int smallestFrameBytes() const;

private:
    static int frameBytes(int version, int layer, int bitrate, int rate, bool padding);

    int version_, layer_, bitrate_, sampleRate_, samplesPerFrame_;
    bool mpeg25_, padding_, mono_;
};

// The whole frames that follow each other from a first header on, up to the
// first place that holds no header where a frame ends, or to the file's end.
struct MPEGFrameWalk {
    int64_t frames = 0;
    int64_t bytes = 0;   // of those frames
    int64_t millis = 0;  // their play time, each at its own rate
    bool bitratesDiffer = false;

    // start: the file position of the first header. skipFirst: the first frame
    // holds a tag, not audio, and is not counted. I/O errors pass through.
    static MPEGFrameWalk of(const File& file, int64_t start, bool skipFirst);
};

}  // namespace zarnv2
