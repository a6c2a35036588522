#pragma once
// Signals, streams and a capturing line shared by the codec tests.

#include "codec/FFrameDecoder.h"
#include "codec/FrameEncoder.h"
#include "codec/Pelmar.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace zarnv2::test {

constexpr int kBitrates[] = {64, 96, 128, 160, 192, 256, 320, 384, 512};

// A signal as one row per channel of `length` samples.
using Signal = std::function<SampleBlock(int length)>;

inline SampleBlock generate(int channels, int length, const std::function<int32_t(int ch, int i)>& f) {
    SampleBlock s(static_cast<size_t>(channels), SampleRow(static_cast<size_t>(length)));
    for (int ch = 0; ch < channels; ++ch) {
        for (int i = 0; i < length; ++i) s[static_cast<size_t>(ch)][static_cast<size_t>(i)] = f(ch, i);
    }
    return s;
}

inline SampleBlock sine(int length, double hz, double amplitude) {
    return generate(2, length, [=](int ch, int i) {
        return static_cast<int32_t>(amplitude * std::sin(2 * M_PI * hz * i / 44100.0 + ch * 0.5));
    });
}

inline SampleBlock noise(int length, unsigned seed, int amplitude = 12000) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    return generate(2, length, [&](int, int) { return d(rng); });
}

// Five notes with harmonics and different levels left and right.
inline SampleBlock chord(int length, unsigned seed = 3) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> n(0.0, 200.0);
    const double notes[] = {196.0, 246.94, 293.66, 392.0, 493.88};
    return generate(2, length, [&](int ch, int i) {
        double v = 0;
        for (int k = 0; k < 5; ++k) {
            for (int h = 1; h <= 5; ++h) v += 2000.0 / (h * h) * std::sin(2 * M_PI * notes[k] * h * i / 44100.0 + k + ch * h);
        }
        return static_cast<int32_t>(v * (ch == 0 ? 1.0 : 0.7) + n(rng));
    });
}

// Rows [from, from + n) of every channel; zeros outside the signal.
inline SampleBlock slice(const SampleBlock& s, int from, int n) {
    SampleBlock r(s.size(), SampleRow(static_cast<size_t>(n)));
    for (size_t ch = 0; ch < s.size(); ++ch) {
        for (int i = 0; i < n; ++i) {
            const int j = from + i;
            if (j >= 0 && j < static_cast<int>(s[ch].size())) r[ch][static_cast<size_t>(i)] = s[ch][static_cast<size_t>(j)];
        }
    }
    return r;
}

// Frame i of a signal as the encode job cuts it: the 80 samples before
// 944 i, the 864 from there and the 80 after.
struct Cut {
    SampleBlock av, data, ap;
};

inline Cut cut(const SampleBlock& s, int frame) {
    const int start = 944 * frame;
    return Cut{slice(s, start - 80, 80), slice(s, start, 864), slice(s, start + 864, 80)};
}

inline std::vector<uint8_t> encodeFrame(const SampleBlock& s, int frame, int bitrate) {
    const Cut c = cut(s, frame);
    ByteArrayOutputStream out;
    FrameEncoder(frame, c.av, c.data, c.ap, bitrate, out);
    return out.toByteArray();
}

// The 1024-sample block a frame codes.
inline SampleBlock block(const SampleBlock& s, int frame) { return slice(s, 944 * frame - 80, 1024); }

// Counts the bytes taken and the write calls.
class CountingOutputStream : public OutputStream {
public:
    void write(int b) override { bytes.push_back(static_cast<uint8_t>(b)); ++writes; }
    void write(const uint8_t* b, int len) override {
        bytes.insert(bytes.end(), b, b + len);
        ++writes;
    }
    using OutputStream::write;
    std::vector<uint8_t> bytes;
    int writes = 0;
};

// Serves its bytes one per read call, whatever is asked.
class TrickleInputStream : public InputStream {
public:
    explicit TrickleInputStream(std::vector<uint8_t> b) : bytes_(std::move(b)) {}
    int read() override { return pos_ < bytes_.size() ? bytes_[pos_++] : -1; }
    int read(uint8_t* b, int len) override {
        if (len <= 0) return 0;
        const int c = read();
        if (c < 0) return -1;
        b[0] = static_cast<uint8_t>(c);
        return 1;
    }
    using InputStream::read;
    size_t position() const { return pos_; }

private:
    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
};

// Samples of interleaved 16-bit little-endian stereo bytes, row per channel.
inline SampleBlock pcm(const std::vector<uint8_t>& bytes) { return Pelmar::byteToInt(bytes, true); }

}  // namespace zarnv2::test
