#pragma once
// Byte streams with the semantics the codec and jobs rely on: a read of a
// range returns the count delivered, or -1 at the end of the stream.

#include <cstdint>
#include <vector>

namespace zarnv2 {

class InputStream {
public:
    virtual ~InputStream() = default;
    // One byte 0..255, or -1 at the end.
    virtual int read() = 0;
    // Up to len bytes into b; the count read, 0 when len is 0, -1 at the end.
    virtual int read(uint8_t* b, int len);
    // Bounds-checked form over an array: b[off .. off+len).
    int read(std::vector<uint8_t>& b, int off, int len);
    int read(std::vector<uint8_t>& b) { return read(b, 0, static_cast<int>(b.size())); }
    // Skips up to n bytes; returns the number skipped.
    virtual int64_t skip(int64_t n);
    // Bytes that can be read without blocking (an estimate, 0 at the end).
    virtual int available() { return 0; }
    virtual bool markSupported() const { return false; }
    virtual void mark(int readLimit);
    virtual void reset();
    virtual void close() {}
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    virtual void write(int b) = 0;
    virtual void write(const uint8_t* b, int len);
    void write(const std::vector<uint8_t>& b, int off, int len);
    void write(const std::vector<uint8_t>& b) { write(b, 0, static_cast<int>(b.size())); }
    virtual void flush() {}
    virtual void close() {}
};

// Reads len bytes unless the stream ends (or delivers nothing) first; returns the count.
int readFully(InputStream& in, uint8_t* b, int len);
// Skips n bytes unless the stream ends first; returns the count skipped.
int64_t skipFully(InputStream& in, int64_t n);

}  // namespace zarnv2
