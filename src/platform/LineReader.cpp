/*
 * Splits a byte stream into lines by scanning the unread range pos_ to count_ of a block buffer,
 * which next() has fill() reload once it is used up.
 */
#include "platform/LineReader.h"

#include "platform/Streams.h"

namespace zarnv2 {

LineReader::LineReader(InputStream& in) : in_(in), buf_(65536) {}

bool LineReader::next(std::string& line) {
    line.clear();
    for (;;) {
        if (pos_ == count_ && !fill()) return !line.empty();
        // Settled only when a next byte is there, since the LF may open the following block: "a\r"
        // then "\nb" gives "a" and "b", with no empty line between.
        if (skipLF_) {
            skipLF_ = false;
            if (buf_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const uint8_t* start = buf_.data() + pos_;
        const uint8_t* end = buf_.data() + count_;
        const uint8_t* stop = start;
        while (stop != end && *stop != '\n' && *stop != '\r') ++stop;
        // Appended rather than assigned, as a line may run across several blocks.
        line.append(reinterpret_cast<const char*>(start), static_cast<size_t>(stop - start));
        pos_ += static_cast<size_t>(stop - start);
        if (stop != end) {
            skipLF_ = *stop == '\r';
            ++pos_;
            return true;
        }
    }
}

bool LineReader::fill() {
    const int n = in_.read(buf_.data(), static_cast<int>(buf_.size()));
    pos_ = 0;
    count_ = n > 0 ? static_cast<size_t>(n) : 0;
    return n > 0;
}

}  // namespace zarnv2
