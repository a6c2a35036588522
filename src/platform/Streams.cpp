/*
 * Builds the block operations of both stream kinds on the single-byte read and write, so a
 * subclass need supply only those and may override the pointer forms for speed. The vector forms
 * check their range, then call the pointer forms. readFully and skipFully repeat a stream's short
 * results until the count is reached or nothing more comes.
 */
#include "platform/Streams.h"

#include "platform/Throwable.h"

#include <string>

namespace zarnv2 {

namespace {
void checkRange(size_t size, int off, int len) {
    // Negatives are refused before the casts, which would make them huge, and adding as size_t
    // keeps the sum from overflowing int. Offset 6 with length 4 in size 8 fails, as 10 > 8.
    if (off < 0 || len < 0 || static_cast<size_t>(off) + static_cast<size_t>(len) > size) {
        throw IndexOutOfBoundsException("Range [" + std::to_string(off) + ", " + std::to_string(off) + " + " +
                                        std::to_string(len) + ") out of bounds for length " + std::to_string(size));
    }
}
}  // namespace

int InputStream::read(uint8_t* b, int len) {
    if (len <= 0) return 0;
    int c = read();
    if (c < 0) return -1;
    b[0] = static_cast<uint8_t>(c);
    int i = 1;
    for (; i < len; ++i) {
        c = read();
        if (c < 0) break;
        b[i] = static_cast<uint8_t>(c);
    }
    // With 3 bytes left and len 8 this returns 3; the end shows as -1 on the next call.
    return i;
}

int InputStream::read(std::vector<uint8_t>& b, int off, int len) {
    checkRange(b.size(), off, len);
    return read(b.data() + off, len);
}

int64_t InputStream::skip(int64_t n) {
    uint8_t buf[4096];
    int64_t left = n;
    while (left > 0) {
        const int r = read(buf, static_cast<int>(left < 4096 ? left : 4096));
        if (r < 0) break;
        left -= r;
    }
    return n > 0 ? n - left : 0;
}

void InputStream::mark(int) {}

void InputStream::reset() { throw IOException("mark/reset not supported"); }

void OutputStream::write(const uint8_t* b, int len) {
    for (int i = 0; i < len; ++i) write(b[i]);
}

void OutputStream::write(const std::vector<uint8_t>& b, int off, int len) {
    checkRange(b.size(), off, len);
    write(b.data() + off, len);
}

int readFully(InputStream& in, uint8_t* b, int len) {
    int done = 0;
    while (done < len) {
        const int r = in.read(b + done, len - done);
        if (r <= 0) break;  // a stream that delivers nothing (say, less than one sample frame asked) ends it too
        done += r;
    }
    return done;
}

int64_t skipFully(InputStream& in, int64_t n) {
    int64_t done = 0;
    while (done < n) {
        const int64_t s = in.skip(n - done);
        if (s > 0) {
            done += s;
        } else if (in.read() >= 0) {
            // A skip of 0 need not mean the end, so one byte is read to tell, and it counts as
            // skipped.
            ++done;
        } else {
            break;
        }
    }
    return done;
}

}  // namespace zarnv2
