#pragma once
// The decoder's WAV output: RIFF/WAVE, PCM signed 16-bit little-endian,
// 2 channels, 44100 Hz, 4-byte sample frames.
//
//   offset size  value
//        0    4  "RIFF"
//        4    4  L + 38          RIFF chunk size
//        8    4  "WAVE"
//       12    4  "fmt "
//       16    4  18              format chunk size (with the extension size)
//       20    2  1               PCM
//       22    2  2               channels
//       24    4  44100           sample rate
//       28    4  176400          bytes per second
//       32    2  4               bytes per sample frame
//       34    2  16              bits per sample
//       36    2  0               no format extension follows
//       38    4  "data"
//       42    4  L               data chunk size
//       46       the PCM data
//
// L is declared when the writer is made. The header goes out with the first
// data, so a file that receives none stays empty. A file that ends short of L
// (a stopped or failed decode) gets its two sizes patched to what it holds on
// closing; a complete one is left as written. After a write to the file has
// failed (a full disk, an I/O error), nothing more is written: what failed is
// not tried again, and closing cuts the data to the whole sample frames that
// reached the file and declares exactly those (a file without a whole header
// is emptied).

#include "platform/FileStreams.h"
#include "platform/Streams.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zarnv2 {

class File;

class WavWriter : public OutputStream {
public:
    static constexpr int HEADER_SIZE = 46;
    static constexpr int64_t MAX_FILE_SIZE = 4294967295;  // the 32-bit size fields

    // Opens `out` for reading and writing without writing to it.
    // IOException "Wave files cannot be larger than 4GB." when dataLength + 46
    // does not fit the size fields.
    WavWriter(const File& out, int64_t dataLength);
    ~WavWriter() override;  // closes, ignoring failures
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    void write(int b) override;
    // Appends the bytes, cut to what still fits within the declared length.
    void write(const uint8_t* b, int len) override;
    using OutputStream::write;
    void flush() override;
    // Pads an odd data length with one zero byte, patches the sizes of a short
    // or failed file and closes it. Closing twice does nothing.
    void close() override;

    int64_t getDataWritten() const { return written_; }

    static std::array<uint8_t, HEADER_SIZE> header(int64_t dataLength);

private:
    void drain();
    void put(const uint8_t* b, int len);  // to the file; a failure marks the writer failed
    void putHeaderSizes(int64_t dataLength, int64_t padding);
    void keepWhatTheFileHolds();

    int64_t declared_;  // checked before the file is opened
    RandomAccessFile file_;
    std::vector<uint8_t> buf_;
    int64_t written_ = 0;
    bool headerOut_ = false;
    bool closed_ = false;
    bool failed_ = false;  // a write to the file failed
};

}  // namespace zarnv2
