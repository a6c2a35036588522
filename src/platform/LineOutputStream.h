#pragma once
// The sound output line as an output stream, so that whatever writes bytes
// (the frame decoder, a bit writer) can write them to the line as to a file.
// Each write is handed to the line as one write; the line stays its owner's
// to start, flush, drain and close.

#include "platform/AudioOutputLine.h"
#include "platform/Streams.h"

namespace zarnv2 {

class LineOutputStream : public OutputStream {
public:
    explicit LineOutputStream(AudioOutputLine& line) : line_(line) {}

    void write(int b) override {
        const uint8_t byte = static_cast<uint8_t>(b);
        line_.write(&byte, 0, 1);
    }
    void write(const uint8_t* b, int len) override { line_.write(b, 0, len); }
    using OutputStream::write;
    // Nothing waits in the stream. The line's own flush discards what it has
    // queued, which is not what a flush of a stream means.
    void flush() override {}
    void close() override {}

private:
    AudioOutputLine& line_;
};

}  // namespace zarnv2
