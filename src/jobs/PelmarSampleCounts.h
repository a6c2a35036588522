#pragma once
// The sample counts of input files, in sample frames at 44100 Hz: a WAV file
// through the sound system, an MP3 file from the play time of its catalog
// entry. They never fail: each answers a file it cannot count with its own
// value, which the encoder tab shows as a duration and the encode job turns
// into the frame count of the header.

#include <cstdint>

namespace zarnv2 {

class File;

class PelmarSampleCounts {
public:
    static int64_t getSampleNumber(const File& f);     // a WAV file; -1
    static int64_t getMp3SampleNumber(const File& f);  // an MP3 file, from its play time; 0
    static int64_t getByteNumber(const File& f);       // audio data bytes; -1
    static int64_t getLength(const File& f);           // bytes readable from the file; 0

    // The WAV count for a "wav" extension, the MP3 count otherwise.
    static int64_t getInputSampleNumber(const File& f);
    // The frame count of an input's header; at least 1.
    static int getFrameNumber(const File& f);
};

}  // namespace zarnv2
