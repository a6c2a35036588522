#include "codec/ZarnHeader.h"

#include "codec/FrameLayout.h"
#include "platform/Streams.h"

#include <string>

namespace zarnv2 {

namespace {

int bigEndian(const uint8_t* u) {
    return static_cast<int>((static_cast<uint32_t>(u[0]) << 24) | (static_cast<uint32_t>(u[1]) << 16) |
                            (static_cast<uint32_t>(u[2]) << 8) | static_cast<uint32_t>(u[3]));
}

void putBigEndian(OutputStream& out, int v) {
    const uint32_t u = static_cast<uint32_t>(v);
    const uint8_t bytes[4] = {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
                              static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
    out.write(bytes, 4);
}

}  // namespace

ZarnHeader::ZarnHeader(InputStream& in) { read(in); }

bool ZarnHeader::isValidBitrate(int bitrate) {
    return frame::findBitrate(bitrate) != nullptr;
}

void ZarnHeader::write(OutputStream& out) const {
    putBigEndian(out, a);
    putBigEndian(out, b);
}

void ZarnHeader::read(InputStream& in) {
    // One read call per field into the same buffer: bytes a short read does not
    // deliver keep what the buffer held before.
    uint8_t buf[4] = {0, 0, 0, 0};
    in.read(buf, 4);
    a = bigEndian(buf);
    in.read(buf, 4);
    b = bigEndian(buf);
    if (!isValidBitrate(b)) throw InvalidZarnHeaderException("Invalid bitrate detected: " + std::to_string(b));
}

}  // namespace zarnv2
