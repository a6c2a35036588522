#pragma once
// Examines an MP3 file without decoding it: skips an ID3v2 tag, finds the first
// frame header, reads its fields and the ID3v1 tag, and works out the play
// time from a "Xing"/"Lame" tag whose frame count the file can hold, or else
// from the frame headers when their bitrates differ, or else (constant
// bitrate) from the file size.

#include "input/ProbedMPEGInfo.h"
#include "platform/File.h"

#include <array>
#include <cstdint>

namespace zarnv2 {

class MPEGProber {
public:
    using BitRateTable = std::array<int32_t, 16>;

    // kbit/s by bitrate index; -1 for free format (0) and the forbidden index (15).
    static constexpr BitRateTable bitRateV1L1 = {-1,  32,  64,  96,  128, 160, 192, 224,
                                                 256, 288, 320, 352, 384, 416, 448, -1};
    static constexpr BitRateTable bitRateV1L2 = {-1,  32,  48,  56,  64,  80,  96,  112,
                                                 128, 160, 192, 224, 256, 320, 384, -1};
    static constexpr BitRateTable bitRateV1L3 = {-1, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
    static constexpr BitRateTable bitRateV2L1 = {-1,  32,  48,  56,  64,  80,  96,  112,
                                                 128, 144, 160, 176, 192, 224, 256, -1};
    static constexpr BitRateTable bitRateV2L2 = {-1, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
    static constexpr BitRateTable bitRateV2L3 = bitRateV2L2;
    static constexpr BitRateTable noBitRates = {};
    // [version][layer]: version 0 MPEG-2 (and 2.5), 1 MPEG-1; layer 1 to 3.
    static constexpr std::array<std::array<const BitRateTable*, 4>, 2> bitRates = {{
        {&noBitRates, &bitRateV2L1, &bitRateV2L2, &bitRateV2L3},
        {&noBitRates, &bitRateV1L1, &bitRateV1L2, &bitRateV1L3},
    }};
    // [version][sample-rate index] in Hz; MPEG-2.5 frames take the MPEG-2 row.
    static constexpr std::array<std::array<int32_t, 3>, 2> sampleRates = {
        {{22050, 24000, 16000}, {44100, 48000, 32000}}};
    // Samples per frame by layer.
    static constexpr std::array<int32_t, 4> bs = {-1, 384, 1152, 1152};

    // MPEGProbeException for what is not an MPEG audio file; FileNotFoundException
    // when the file cannot be opened; I/O errors pass through.
    static ProbedMPEGInfo probeFile(const File& file);
    static bool isMPEGHeader(uint32_t h);
    // Big-endian value of n bytes from offset, each taken unsigned (32 bits, wrapping).
    static int32_t extractInt(const uint8_t* bytes, int offset, int n);

    MPEGProber() = delete;
};

}  // namespace zarnv2
