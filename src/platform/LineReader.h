#pragma once
// The physical lines of a stream, one at a time, without their ends ("\n",
// "\r" or "\r\n"). The stream is read in blocks, so a long line costs a scan
// rather than a call per byte; bytes are taken as they are.

#include <cstdint>
#include <string>
#include <vector>

namespace zarnv2 {

class InputStream;

class LineReader {
public:
    explicit LineReader(InputStream& in);

    // The next line into `line`; false, with `line` empty, at the end of the
    // stream when no line is left. A last line without an end is a line.
    bool next(std::string& line);

private:
    bool fill();

    InputStream& in_;
    std::vector<uint8_t> buf_;
    size_t pos_ = 0, count_ = 0;
    bool skipLF_ = false;  // the last line ended at CR: a LF right after it belongs to it
};

}  // namespace zarnv2
