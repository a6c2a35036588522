#pragma once
// WAV fixtures written byte by byte: a canonical 44-byte header over the data
// as given, a music-like test signal, and long silent files that cost no disk.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zarnv2::test {

// A PCM WAV file's bytes: RIFF header, 16-byte "fmt " chunk, "data" chunk.
inline std::vector<uint8_t> wavBytes(int channels, int rate, int bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(s[i]));
    };
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const auto blockAlign = static_cast<uint32_t>(channels * bits / 8);
    text("RIFF");
    le(static_cast<uint32_t>(36 + data.size()), 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(1, 2);
    le(static_cast<uint32_t>(channels), 2);
    le(static_cast<uint32_t>(rate), 4);
    le(static_cast<uint32_t>(rate) * blockAlign, 4);
    le(blockAlign, 2);
    le(static_cast<uint32_t>(bits), 2);
    text("data");
    le(static_cast<uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// 16-bit samples, channels interleaved, as little-endian bytes.
inline std::vector<uint8_t> pcmBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (const int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s & 0xFF));
        out.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
    }
    return out;
}

// `frames` sample frames of tones, a slow chord change and some noise,
// different on each channel; the same for the same arguments.
inline std::vector<int16_t> musicLike(int64_t frames, int channels, uint32_t seed = 1) {
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames * channels));
    uint32_t noise = seed;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double root = (i / 22050) % 2 == 0 ? 220.0 : 261.63;
            const double v = 6000 * std::sin(2 * M_PI * root * (1 + c * 0.5) * t) +
                             3000 * std::sin(2 * M_PI * root * 3 * t + c) +
                             1500 * std::sin(2 * M_PI * 3520 * t) * std::sin(2 * M_PI * 2 * t) +
                             (static_cast<int32_t>(noise >> 16) - 32768) / 24.0;
            out.push_back(static_cast<int16_t>(std::lround(v)));
        }
    }
    return out;
}

inline void writeWav(const std::string& path, int channels, int rate, const std::vector<int16_t>& samples) {
    const std::vector<uint8_t> bytes = wavBytes(channels, rate, 16, pcmBytes(samples));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit WAV of `frames` silent sample frames whose data is a hole in the file.
inline void writeSilentWav(const std::string& path, int channels, int64_t frames) {
    const int64_t dataBytes = frames * channels * 2;
    std::vector<uint8_t> header = wavBytes(channels, 44100, 16, {});
    const auto riff = static_cast<uint32_t>(36 + dataBytes);
    const auto data = static_cast<uint32_t>(dataBytes);
    for (int i = 0; i < 4; ++i) {
        header[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
        header[40 + i] = static_cast<uint8_t>(data >> (8 * i));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::filesystem::resize_file(path, header.size() + static_cast<uint64_t>(dataBytes));
}

}  // namespace zarnv2::test
