/*
 * Buffers PCM data behind a header whose sizes are declared up front, and corrects those sizes on
 * closing when less has arrived. write() fills buf_, drain() hands it to put(), and a failure in
 * put() sets failed_, which stops all later appending. close() pads, drains and patches a sound
 * file, but cuts one with a failed write to what it holds.
 */
#include "jobs/WavWriter.h"

#include "platform/File.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace zarnv2 {

namespace {

constexpr size_t BUFFER_SIZE = 1 << 18;

void putLE(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

int64_t checkedLength(int64_t dataLength) {
    if (dataLength > WavWriter::MAX_FILE_SIZE - WavWriter::HEADER_SIZE) {
        throw IOException("Wave files cannot be larger than 4GB.");
    }
    return dataLength;
}

}  // namespace

std::array<uint8_t, WavWriter::HEADER_SIZE> WavWriter::header(int64_t dataLength) {
    std::array<uint8_t, HEADER_SIZE> h{};
    uint8_t* p = h.data();
    std::memcpy(p, "RIFF", 4);
    putLE(p + 4, static_cast<uint64_t>(dataLength + 38), 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    putLE(p + 16, 18, 4);
    putLE(p + 20, 1, 2);
    putLE(p + 22, 2, 2);
    putLE(p + 24, 44100, 4);
    putLE(p + 28, 44100 * 4, 4);
    putLE(p + 32, 4, 2);
    putLE(p + 34, 16, 2);
    putLE(p + 36, 0, 2);
    std::memcpy(p + 38, "data", 4);
    putLE(p + 42, static_cast<uint64_t>(dataLength), 4);
    return h;
}

WavWriter::WavWriter(const File& out, int64_t dataLength)
    : declared_(checkedLength(dataLength)), file_(out.getPath(), "rw") {
    buf_.reserve(BUFFER_SIZE);
}

WavWriter::~WavWriter() {
    try {
        close();
    } catch (...) {
    }
}

void WavWriter::write(int b) {
    const uint8_t c = static_cast<uint8_t>(b);
    write(&c, 1);
}

void WavWriter::write(const uint8_t* b, int len) {
    if (closed_) throw IOException("Stream Closed");
    if (failed_) throw IOException("Stream failed: an earlier write did not reach the file");
    // With 10 bytes declared and 8 written, a call with 6 takes 2 and drops the rest without an
    // error. written_ counts accepted bytes, including those still in buf_.
    const int64_t n = std::min<int64_t>(len, std::max<int64_t>(0, declared_ - written_));
    if (n <= 0) return;
    if (!headerOut_) {
        const auto h = header(declared_);
        buf_.insert(buf_.end(), h.begin(), h.end());
        headerOut_ = true;
    }
    // Draining first keeps the bytes in order: a block of BUFFER_SIZE or more bypasses buf_, which
    // must be empty by then.
    if (buf_.size() + static_cast<size_t>(n) > BUFFER_SIZE) drain();
    if (static_cast<size_t>(n) >= BUFFER_SIZE) {
        put(b, static_cast<int>(n));
    } else {
        buf_.insert(buf_.end(), b, b + n);
    }
    written_ += n;
}

void WavWriter::drain() {
    if (buf_.empty()) return;
    try {
        put(buf_.data(), static_cast<int>(buf_.size()));
    } catch (...) {
        buf_.clear();  // what failed is never written again
        throw;
    }
    buf_.clear();
}

void WavWriter::put(const uint8_t* b, int len) {
    try {
        file_.write(b, len);
    } catch (...) {
        // Some of the bytes may be in the file: nothing may follow them.
        failed_ = true;
        throw;
    }
}

void WavWriter::flush() {
    if (closed_) throw IOException("Stream Closed");
    drain();
}

// The padding counts in the RIFF size but not in the data size: 5 data bytes and 1 of padding give
// 44 and 5. The file position ends inside the header, so no data may be appended afterwards.
void WavWriter::putHeaderSizes(int64_t dataLength, int64_t padding) {
    uint8_t field[4];
    putLE(field, static_cast<uint64_t>(dataLength + padding + 38), 4);
    file_.seek(4);
    file_.write(field, 4);
    putLE(field, static_cast<uint64_t>(dataLength), 4);
    file_.seek(42);
    file_.write(field, 4);
}

void WavWriter::close() {
    if (closed_) return;
    // Set before any work, so a close that throws is not tried again by the destructor.
    closed_ = true;
    std::exception_ptr failure;
    try {
        if (!failed_) {
            const int64_t padding = written_ % 2;
            // Goes around write(), so written_ stays the unpadded length.
            if (padding != 0) buf_.push_back(0);
            drain();
            if (headerOut_ && written_ < declared_) putHeaderSizes(written_, padding);
        }
    } catch (...) {
        failure = std::current_exception();
        failed_ = true;  // the sizes too may not have been patched
    }
    // A failure here must not skip file_.close() or replace an earlier one.
    try {
        if (failed_) keepWhatTheFileHolds();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    file_.close();
    if (failure) std::rethrow_exception(failure);
}

void WavWriter::keepWhatTheFileHolds() {
    const int64_t held = file_.length();
    if (held < HEADER_SIZE) {
        file_.setLength(0);  // not even a whole header: no WAV at all
        return;
    }
    // A file of 153 bytes holds 107 after the header: 104 are kept, the file is cut to 150 and its
    // RIFF size becomes 142.
    const int64_t data = (held - HEADER_SIZE) / 4 * 4;
    file_.setLength(HEADER_SIZE + data);
    putHeaderSizes(data, 0);
}

}  // namespace zarnv2
