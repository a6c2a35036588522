#pragma once
// The 8-byte file header: frame count and bitrate in kbps, both signed
// 32-bit big-endian. The frames follow it without gaps.

#include "platform/Throwable.h"

namespace zarnv2 {

class InputStream;
class OutputStream;

ZARNV2_DECLARE_EXCEPTION(InvalidZarnHeaderException, IOException);

class ZarnHeader {
public:
    explicit ZarnHeader(InputStream& in);  // reads; fails as read fails
    ZarnHeader(int frameNumber, int bitrate) : a(frameNumber), b(bitrate) {}

    void write(OutputStream& out) const;
    // Reads the 8 bytes and leaves the stream at the first frame;
    // InvalidZarnHeaderException for a bitrate outside the nine.
    void read(InputStream& in);
    int getFrameNumber() const { return a; }
    int getBitrate() const { return b; }

    // One of the nine of the bitrate table (FrameLayout.h).
    static bool isValidBitrate(int bitrate);

    static constexpr int SIZE = 8;  // bytes before the first frame

    int a = 0;  // frame count
    int b = 0;  // bitrate in kbps
};

}  // namespace zarnv2
