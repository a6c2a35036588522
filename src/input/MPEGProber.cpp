#include "input/MPEGProber.h"

#include "input/ID3Tagger.h"
#include "input/MPEGFrames.h"
#include "input/MPEGProbeException.h"
#include "platform/FileStreams.h"
#include "platform/Throwable.h"

#include <cstring>

namespace zarnv2 {

namespace {

int64_t divide(int64_t a, int64_t b) {
    if (b == 0) throw ArithmeticException("/ by zero");
    return a / b;
}

bool startsWithId3(const uint8_t* b) { return (b[0] | 0x20) == 'i' && (b[1] | 0x20) == 'd' && b[2] == '3'; }

}  // namespace

bool MPEGProber::isMPEGHeader(uint32_t h) {
    const uint32_t layerCode = (h >> 17) & 3;
    const uint32_t bitrateIndex = (h >> 12) & 15;
    const uint32_t rateIndex = (h >> 10) & 3;
    const bool mpeg1 = (h >> 19) & 1;
    return (h & 0xFFE00000u) == 0xFFE00000u && layerCode != 0 && bitrateIndex != 15 && rateIndex != 3 &&
           !(mpeg1 && layerCode == 3);
}

int32_t MPEGProber::extractInt(const uint8_t* bytes, int offset, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v * 256 + bytes[offset + i];
    return static_cast<int32_t>(v);
}

ProbedMPEGInfo MPEGProber::probeFile(const File& file) {
    FileInputStream fileIn(file);
    // One byte per read in the frame search: buffered, so not a system call each.
    BufferedInputStream in(fileIn, 4096);
    uint8_t window[4] = {0, 0, 0, 0};
    if (readFully(in, window, 4) < 4) throw MPEGProbeException("Not a valid MPEG audio file: too short");

    ProbedMPEGInfo info;
    int64_t offset = 4;
    int64_t consumed = 4;  // bytes read from the file: offset may count an ID3v2 size that was not skipped
    if (startsWithId3(window)) {
        uint8_t rest[6];
        if (readFully(in, rest, 6) < 6) {
            throw MPEGProbeException("Found invalid ID3v2 header.  File ends unexpectedly.");
        }
        // The size bytes are taken as signed: a byte of 0x80 or more makes it smaller.
        const int32_t size = static_cast<int8_t>(rest[2]) * (1 << 21) + static_cast<int8_t>(rest[3]) * (1 << 14) +
                             static_cast<int8_t>(rest[4]) * (1 << 7) + static_cast<int8_t>(rest[5]);
        consumed += 6 + skipFully(in, size);
        if (readFully(in, window, 4) < 4) throw MPEGProbeException("Not a valid MPEG audio file: too short");
        consumed += 4;
        offset = static_cast<int64_t>(size) + 14;
    }

    uint32_t h = static_cast<uint32_t>(extractInt(window, 0, 4));
    while (!isMPEGHeader(h)) {
        const int c = in.read();
        if (c < 0) throw MPEGProbeException("Not a valid MPEG audio file: cannot find first frame");
        ++offset;
        ++consumed;
        h = (h << 8) | static_cast<uint32_t>(c);
    }
    const int64_t headerStart = consumed - 4;

    const MPEGFrameHeader header(h);
    const int32_t layer = header.layer();
    const int32_t version = header.version();
    info.mLayer = layer;
    info.mCRCProtected = ((h >> 16) & 1) == 0;
    info.mSamplingRate = sampleRates[static_cast<size_t>(version)][(h >> 10) & 3];
    info.mChannelMode = static_cast<int32_t>((h >> 6) & 3) + 1;
    const uint32_t modeExtension = (h >> 4) & 3;
    if (info.mChannelMode != 2) {
        info.mIntensityBands = -1;
    } else if (layer != 3) {
        info.mIntensityBands = static_cast<int32_t>(modeExtension) + 1;
    } else {
        info.mIntensityBands = -1;
        info.mIntensityStereo = (modeExtension & 1) != 0;
        info.mMSStereo = (modeExtension & 2) != 0;
    }
    info.mCopyright = ((h >> 3) & 1) != 0;
    info.mOriginal = ((h >> 2) & 1) != 0;
    if (version == 1) info.mVersion = 1;

    info.mID3 = ID3Tagger::readTag(file);

    // The Xing tag stands after the side information of the frame's own
    // version and channel mode.
    const int sideInfoSize = header.sideInfoBytes();
    if (skipFully(in, sideInfoSize) < sideInfoSize) throw MPEGProbeException("Could not seek in MPEG file");
    readFully(in, window, 4);
    const bool vbrTag = std::memcmp(window, "Xing", 4) == 0 || std::memcmp(window, "Lame", 4) == 0;
    if (vbrTag) {
        info.mVBR = true;
        readFully(in, window, 4);
        const int32_t flags = extractInt(window, 0, 4);
        int32_t frames = 0;
        if (flags & 1) {
            readFully(in, window, 4);
            frames = extractInt(window, 0, 4);
        }
        if (flags & 2) {
            readFully(in, window, 4);
            info.mFileSize = extractInt(window, 0, 4);
        }
        // The count is read from the file: one the file cannot hold, or that
        // gives no play time, is not taken (the frames are counted instead).
        const int64_t audioBytes = file.length() - headerStart;
        if (frames > 0 && frames <= audioBytes / header.smallestFrameBytes()) {
            info.mLength = int64_t{header.samplesPerFrame()} * frames * 1000 / header.sampleRate();
            // Bits per millisecond are kbit/s.
            info.mBitrate = static_cast<int32_t>(divide(info.mFileSize * 8, info.mLength));
            return info;
        }
    }

    // Without a tag to trust, the frame headers tell whether the bitrate varies.
    const bool tagFrame = vbrTag || std::memcmp(window, "Info", 4) == 0;
    const MPEGFrameWalk walk = MPEGFrameWalk::of(file, headerStart, tagFrame);
    if (walk.bitratesDiffer) {
        info.mFileSize = walk.bytes;
        info.mLength = walk.millis;
        info.mBitrate = static_cast<int32_t>(divide(info.mFileSize * 8, info.mLength));
        return info;
    }
    info.mFileSize = file.length() - offset - 4 - (info.mID3 ? 128 : 0);
    info.mBitrate = header.bitrate();
    if (info.mBitrate == -1) throw MPEGProbeException("Illegal bitrate specified");
    info.mLength = divide(info.mFileSize, info.mBitrate / 8);
    return info;
}

}  // namespace zarnv2
