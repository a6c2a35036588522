#pragma once
// The sound output line: signed 16-bit little-endian PCM, two channels,
// 44100 Hz, 4-byte sample frames. write blocks while the line's queue is full.

#include <cstdint>

namespace zarnv2 {

class AudioOutputLine {
public:
    virtual ~AudioOutputLine() = default;
    virtual void open() = 0;
    virtual void start() = 0;
    // Writes b[off .. off+len); returns the number of bytes written.
    virtual int write(const uint8_t* b, int off, int len) = 0;
    virtual void flush() = 0;  // discards what is queued
    virtual void drain() = 0;  // waits until the queue has played
    virtual void close() = 0;
};

}  // namespace zarnv2
