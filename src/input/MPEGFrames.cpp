/*
 * Turns a 32-bit MPEG audio header into its fields and frame length, then uses those lengths to
 * step from header to header through a file. The walk reads four bytes, tests them with
 * MPEGProber::isMPEGHeader, builds an MPEGFrameHeader and skips the rest of the frame. The test
 * has to come first, because the constructor indexes the prober's tables with the header's raw
 * bits.
 */
#include "input/MPEGFrames.h"

#include "input/MPEGProber.h"
#include "platform/FileStreams.h"

#include <map>

namespace zarnv2 {

// A rate index of 3 would read past the three-entry rate row, and a layer code of 0 would give
// layer 4, past the layer tables.
MPEGFrameHeader::MPEGFrameHeader(uint32_t h)
    : version_(static_cast<int>((h >> 19) & 1)),
      layer_(4 - static_cast<int>((h >> 17) & 3)),
      mpeg25_(((h >> 19) & 3) == 0),
      padding_(((h >> 9) & 1) != 0),
      mono_(((h >> 6) & 3) == 3) {
    const auto v = static_cast<size_t>(version_);
    bitrate_ = (*MPEGProber::bitRates[v][static_cast<size_t>(layer_)])[(h >> 12) & 15];
    const int rate = MPEGProber::sampleRates[v][(h >> 10) & 3];
    sampleRate_ = mpeg25_ ? rate / 2 : rate;
    samplesPerFrame_ = layer_ == 3 && version_ == 0 ? 576 : MPEGProber::bs[static_cast<size_t>(layer_)];
}

int MPEGFrameHeader::sideInfoBytes() const {
    if (version_ == 1) return mono_ ? 17 : 32;
    return mono_ ? 9 : 17;
}

int MPEGFrameHeader::frameBytes(int version, int layer, int bitrate, int rate, bool padding) {
    // Free format arrives here as -1; the walk takes the 0 as its signal to stop.
    if (bitrate <= 0) return 0;
    const int64_t bits = int64_t{bitrate} * 1000;
    if (layer == 1) return static_cast<int>((12 * bits / rate + (padding ? 1 : 0)) * 4);
    // A layer III frame of MPEG-2 or 2.5 carries half the samples of MPEG-1's.
    const int64_t perSecond = layer == 3 && version == 0 ? 72 : 144;
    // For MPEG-1 layer III at 128 kbit/s and 44100 Hz this is 144 * 128000 / 44100 = 417 bytes, or
    // 418 with padding.
    return static_cast<int>(perSecond * bits / rate + (padding ? 1 : 0));
}

int MPEGFrameHeader::frameBytes() const { return frameBytes(version_, layer_, bitrate_, sampleRate_, padding_); }

int MPEGFrameHeader::smallestFrameBytes() const {
    const auto v = static_cast<size_t>(version_);
    const int lowest = (*MPEGProber::bitRates[v][static_cast<size_t>(layer_)])[1];
    // Rate index 1 is the highest in both rows. MPEG-1 layer III gives 144 * 32000 / 48000 = 96
    // bytes. The result is above zero for every valid layer, so the prober can divide by it.
    return frameBytes(version_, layer_, lowest, MPEGProber::sampleRates[v][1], false);
}

MPEGFrameWalk MPEGFrameWalk::of(const File& file, int64_t start, bool skipFirst) {
    MPEGFrameWalk walk;
    FileInputStream fileIn(file);
    BufferedInputStream in(fileIn, 1 << 16);
    const int64_t length = file.length();
    if (start < 0 || skipFully(in, start) < start) return walk;
    std::map<int, int64_t> samplesByRate;
    int firstBitrate = 0;
    bool tagFrame = skipFirst;
    for (int64_t pos = start; pos + 4 <= length;) {
        uint8_t b[4];
        if (readFully(in, b, 4) < 4) break;
        const uint32_t h = static_cast<uint32_t>(MPEGProber::extractInt(b, 0, 4));
        if (!MPEGProber::isMPEGHeader(h)) break;
        const MPEGFrameHeader header(h);
        const int n = header.frameBytes();
        if (n < 4 || pos + n > length) break;  // free format, or a frame cut off
        if (!tagFrame) {
            if (walk.frames == 0) firstBitrate = header.bitrate();
            walk.bitratesDiffer = walk.bitratesDiffer || header.bitrate() != firstBitrate;
            ++walk.frames;
            walk.bytes += n;
            samplesByRate[header.sampleRate()] += header.samplesPerFrame();
        }
        tagFrame = false;
        // The four header bytes are already read, so only the rest of the frame is skipped.
        if (skipFully(in, n - 4) < n - 4) break;
        pos += n;
    }
    // Dividing once per rate keeps rounding small: 1000 frames of 1152 samples at 44100 Hz give
    // 26122 ms, where rounding each frame down to 26 ms would give 26000.
    for (const auto& [rate, samples] : samplesByRate) walk.millis += samples * 1000 / rate;
    return walk;
}

}  // namespace zarnv2
