// One frame encoded or decoded, as time per frame and as a real-time factor
// (a frame carries 944 samples at 44100 Hz).

#include "codec/FFrameDecoder.h"
#include "codec/FrameEncoder.h"
#include "codec/Pelmar.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using namespace zarnv2;

namespace {

constexpr double kFrameSeconds = double{ZarnV2Format::newSamplesPerFrame} / ZarnV2Format::sampleRate;
constexpr int kOverlap = ZarnV2Format::tailleTransition;

// A stereo chord with harmonics, a slow vibrato, a little noise and
// different levels left and right: music rather than a test tone.
SampleBlock musicLikeBlock(int length, int offset) {
    // The fixed seed makes calls with the same arguments return the same block, so all bitrates
    // are timed on equal input.
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 300.0);
    const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37};
    SampleBlock s(2, SampleRow(static_cast<size_t>(length)));
    for (int i = 0; i < length; ++i) {
        const double t = (offset + i) / 44100.0;
        double l = 0, r = 0;
        for (int n = 0; n < 5; ++n) {
            for (int h = 1; h <= 6; ++h) {
                const double f = notes[n] * h * (1.0 + 0.002 * std::sin(2 * M_PI * 5 * t));
                // Over six harmonics and five notes these amplitudes add up to at most 2500 *
                // 1.491 * 8, about 29830, which leaves room for the noise below the 16-bit limit
                // of 32767.
                const double a = 2500.0 / (h * h) * (1.0 + 0.3 * n);
                l += a * std::sin(2 * M_PI * f * t + n);
                r += a * 0.8 * std::sin(2 * M_PI * f * t + n + 0.3 * h);
            }
        }
        s[0][static_cast<size_t>(i)] = static_cast<int32_t>(l + noise(rng));
        s[1][static_cast<size_t>(i)] = static_cast<int32_t>(r + noise(rng));
    }
    return s;
}

struct Block {
    SampleBlock av, data, ap;
};

Block splitBlock() {
    const SampleBlock s = musicLikeBlock(ZarnV2Format::tailleBloc, ZarnV2Format::sampleRate);
    Block b{SampleBlock(2), SampleBlock(2), SampleBlock(2)};
    for (size_t ch = 0; ch < 2; ++ch) {
        b.av[ch].assign(s[ch].begin(), s[ch].begin() + kOverlap);
        b.data[ch].assign(s[ch].begin() + kOverlap, s[ch].begin() + kOverlap + ZarnV2Format::mainSamples);
        // ap takes all that is left, so its length follows from tailleBloc and not from kOverlap:
        // the constants must agree.
        b.ap[ch].assign(s[ch].begin() + kOverlap + ZarnV2Format::mainSamples, s[ch].end());
    }
    return b;
}

class NullOutputStream : public OutputStream {
public:
    void write(int) override { ++count; }
    void write(const uint8_t*, int len) override { count += len; }
    using OutputStream::write;
    int64_t count = 0;
};

// Hands out the same frame over and over.
class RepeatingInputStream : public InputStream {
public:
    explicit RepeatingInputStream(std::vector<uint8_t> frame) : frame_(std::move(frame)) {}
    // Yields 0 to 255 and never -1, so the decoder meets no end of stream. The frame must not be
    // empty, as the position is taken modulo its size.
    int read() override {
        const int b = frame_[pos_];
        pos_ = (pos_ + 1) % frame_.size();
        return b;
    }
    // Fills the whole request, wrapping as needed: with a 3-byte frame, pos_ 2 and len 4 it gives
    // bytes 2, 0, 1, 2 and leaves pos_ at 0.
    int read(uint8_t* b, int len) override {
        for (int i = 0; i < len; ++i) {
            b[i] = frame_[pos_];
            if (++pos_ == frame_.size()) pos_ = 0;
        }
        return len;
    }
    using InputStream::read;

private:
    std::vector<uint8_t> frame_;
    size_t pos_ = 0;
};

void realTime(benchmark::State& state) {
    // The library multiplies the value by the iterations and divides by the time taken: a frame
    // handled in 100 microseconds shows 0.0214 / 0.0001, about 214.
    state.counters["x_realtime"] = benchmark::Counter(kFrameSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EncodeFrame(benchmark::State& state) {
    const int bitrate = static_cast<int>(state.range(0));
    const Block b = splitBlock();
    NullOutputStream out;
    int id = 0;
    for (auto _ : state) {
        // The constructor itself encodes and writes the frame, so building the object is the whole
        // timed step.
        FrameEncoder e(id++, b.av, b.data, b.ap, bitrate, out);
        benchmark::DoNotOptimize(&e);
    }
    realTime(state);
}
BENCHMARK(BM_EncodeFrame)->Arg(64)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

void BM_DecodeFrame(benchmark::State& state) {
    const int bitrate = static_cast<int>(state.range(0));
    const Block b = splitBlock();
    ByteArrayOutputStream frame;
    // Coded once before the loop, so that encoding stays out of the decoder's timing.
    FrameEncoder(0, b.av, b.data, b.ap, bitrate, frame);
    RepeatingInputStream in(frame.toByteArray());
    NullOutputStream out;
    // Declared outside the loop so that one set of tails serves successive decoders, as in a run
    // of frames.
    Tails tails{};
    int id = 0;
    for (auto _ : state) {
        FFrameDecoder d(id++, tails, bitrate, in, out);
        benchmark::DoNotOptimize(&d);
    }
    realTime(state);
}
BENCHMARK(BM_DecodeFrame)->Arg(64)->Arg(128)->Arg(512)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
