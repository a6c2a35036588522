#pragma once
// What the encode job must write, worked out here without the job: the file
// of given samples, and the header words of a written file.

#include "codec/FrameEncoder.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"
#include "support/TempDir.h"

#include <cstdint>
#include <vector>

namespace zarnv2::test {

inline int32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>((static_cast<uint32_t>(b.at(at)) << 24) | (b.at(at + 1) << 16) |
                                (b.at(at + 2) << 8) | b.at(at + 3));
}

// The file the encoder must write for these samples, block by block: block i
// covers sample frames 944i - 80 to 944i + 943, zero outside the input, and
// goes to the frame encoder as int[channels][80 | 864 | 80]. The header
// declares `frames` frames, by default the count for the samples' length.
inline std::vector<uint8_t> expectedFile(const std::vector<int16_t>& samples, int channels, int bitrate,
                                         int frames = -1) {
    constexpr int N = ZarnV2Format::newSamplesPerFrame;
    constexpr int T = ZarnV2Format::tailleTransition;
    const int64_t length = static_cast<int64_t>(samples.size()) / channels;
    if (frames < 0) frames = ZarnV2Format::frameCount(length);
    ByteArrayOutputStream out;
    out.write(zarnHeaderBytes(frames, bitrate));
    auto part = [&](int64_t from, int count) {
        SampleBlock block(static_cast<size_t>(channels), SampleRow(static_cast<size_t>(count), 0));
        for (int c = 0; c < channels; ++c) {
            for (int k = 0; k < count; ++k) {
                const int64_t at = from + k;
                if (at >= 0 && at < length) block[c][k] = samples[static_cast<size_t>(at * channels + c)];
            }
        }
        return block;
    };
    for (int i = 0; i < frames; ++i) {
        const int64_t start = int64_t{N} * i;
        const FrameEncoder frame(i, part(start - T, T), part(start, N - T), part(start + N - T, T), bitrate, out);
    }
    return out.toByteArray();
}

// Each sample frame twice: 22050 Hz input as the encoder reads it.
inline std::vector<int16_t> doubled(const std::vector<int16_t>& samples, int channels) {
    std::vector<int16_t> out;
    out.reserve(samples.size() * 2);
    for (size_t i = 0; i + static_cast<size_t>(channels) <= samples.size(); i += static_cast<size_t>(channels)) {
        for (int k = 0; k < 2; ++k) out.insert(out.end(), samples.begin() + i, samples.begin() + i + channels);
    }
    return out;
}

}  // namespace zarnv2::test
