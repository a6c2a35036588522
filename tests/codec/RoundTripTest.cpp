// Signals through consecutive frames and back, with the tails carried from
// frame to frame as the decode job carries them.

#include "CodecTestSupport.h"

#include "platform/Throwable.h"

#include <gtest/gtest.h>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

constexpr int kFrames = 8;

// The decoded PCM of the first kFrames frames of s, left and right rows.
SampleBlock roundTrip(const SampleBlock& s, int bitrate) {
    Tails tails{};
    ByteArrayOutputStream file;
    for (int frame = 0; frame < kFrames; ++frame) {
        const std::vector<uint8_t> bytes = encodeFrame(s, frame, bitrate);
        EXPECT_EQ(bytes.size(), static_cast<size_t>(ZarnV2Format::nbOctets(bitrate)));
        file.write(bytes);
    }
    ByteArrayInputStream in(file.toByteArray());
    ByteArrayOutputStream wav;
    for (int frame = 0; frame < kFrames; ++frame) FFrameDecoder(frame, tails, bitrate, in, wav);
    EXPECT_EQ(wav.size(), static_cast<size_t>(3776 * kFrames));
    EXPECT_EQ(in.read(), -1);
    return pcm(wav.toByteArray());
}

// Decoded sample n stands for input sample n - 80. The first frame fades in
// from silence and is left out.
double errorEnergy(const SampleBlock& in, const SampleBlock& out) {
    double e = 0;
    for (size_t ch = 0; ch < 2; ++ch) {
        for (size_t n = 944; n < out[ch].size(); ++n) {
            const double d = static_cast<double>(out[ch][n]) - in[ch][n - 80];
            e += d * d;
        }
    }
    return e;
}

double energy(const SampleBlock& in) {
    double e = 0;
    for (size_t ch = 0; ch < 2; ++ch) {
        for (size_t n = 944 - 80; n < 944 * kFrames - 80; ++n) e += double(in[ch][n]) * in[ch][n];
    }
    return e;
}

int strongestBin(const SampleRow& x, size_t from) {
    SampleRow block(x.begin() + static_cast<std::ptrdiff_t>(from), x.begin() + static_cast<std::ptrdiff_t>(from + 1024));
    const std::vector<Complex> X = Pelmar::FFT(block);
    int best = 1;
    for (int k = 1; k < 512; ++k) {
        if (std::hypot(X[k].re, X[k].im) > std::hypot(X[best].re, X[best].im)) best = k;
    }
    return best;
}

struct Case {
    const char* name;
    SampleBlock signal;
};

std::vector<Case> cases() {
    const int n = 944 * kFrames + 200;
    return {{"sine", sine(n, 1000, 16000)}, {"noise", noise(n, 31, 8000)}, {"chord", chord(n)}};
}

}  // namespace

// A higher bitrate codes at least the energy a lower one codes. The waveform
// error need not shrink at every step: bands 4 and 5 keep only a signed
// magnitude, so coding more of a tone's leakage there can cost a little; from
// the lowest to the highest bitrate it shrinks.
TEST(RoundTrip, HigherBitratesNeverLoseMore) {
    const int n = 944 * kFrames + 200;
    const SampleBlock low[] = {sine(n, 1000, 16000),
                               generate(2, n, [](int ch, int i) {
                                   return static_cast<int32_t>(6000 * std::sin(i * 0.031) + 4000 * std::sin(i * 0.123 + ch) +
                                                               2500 * std::sin(i * 0.2718));
                               })};
    for (const SampleBlock& s : low) EXPECT_LT(errorEnergy(s, roundTrip(s, 512)), errorEnergy(s, roundTrip(s, 64)));
    for (const Case& c : cases()) {
        for (int frame = 0; frame < 4; ++frame) {
            double previous = -1;
            for (int bitrate : kBitrates) {
                const Cut k = cut(c.signal, frame);
                ByteArrayOutputStream out;
                const FrameEncoder e(frame, k.av, k.data, k.ap, bitrate, out);
                double coded = 0;
                for (int ch = 0; ch < 2; ++ch) {
                    for (int band = 0; band < 6; ++band) {
                        const Values& v = e.getValues(ch, band);
                        for (int i = 0; i < v.getSize(); ++i) {
                            const double m = double(v.getMaximum()) * v.getValue(i).mod();
                            if (v.getValue(i).isToStore()) coded += m * m;
                        }
                    }
                }
                EXPECT_GE(coded, previous) << c.name << " frame " << frame << " at " << bitrate;
                previous = coded;
            }
        }
    }
}

TEST(RoundTrip, ToneKeepsItsFrequencyAndMostOfItsEnergy) {
    const SampleBlock s = sine(944 * kFrames + 200, 1000, 16000);
    for (int bitrate : kBitrates) {
        const SampleBlock out = roundTrip(s, bitrate);
        // A wrong sign, bin or scale would leave an error as large as the tone.
        EXPECT_LT(errorEnergy(s, out), 0.25 * energy(s)) << bitrate;
        for (size_t ch = 0; ch < 2; ++ch) EXPECT_EQ(strongestBin(out[ch], 2000), strongestBin(s[ch], 2000 - 80)) << bitrate;
    }
}

// No header lets such a bitrate through, but encoder and decoder lay out its
// frames alike (as the widest row of the bitrate table): what one codes the
// other reads.
TEST(RoundTrip, BitratesOutsideTheNineDecodeAsCoded) {
    const SampleBlock s = chord(944 * kFrames + 200);
    for (int bitrate : {100, 300, 1000}) {
        EXPECT_LT(errorEnergy(s, roundTrip(s, bitrate)), 0.25 * energy(s)) << bitrate;
    }
}

TEST(RoundTrip, StrongestCoefficientsAreAlwaysCoded) {
    for (const Case& c : cases()) {
        for (int bitrate : kBitrates) {
            for (int frame = 0; frame < 3; ++frame) {
                const Cut k = cut(c.signal, frame);
                ByteArrayOutputStream out;
                const FrameEncoder e(frame, k.av, k.data, k.ap, bitrate, out);
                for (int ch = 0; ch < 2; ++ch) {
                    // The strongest coefficient of the channel, wherever it is, is in the frame.
                    const Value* strongest = nullptr;
                    float best = 0, m = 0;
                    for (int band = 0; band < 6; ++band) {
                        const Values& v = e.getValues(ch, band);
                        if (v.getSize() == 0 || v.getMaximum() == 0) continue;
                        const float i = v.getMaximum() * v.getValueAtRang(0).mod();
                        if (i > best) {
                            best = i;
                            strongest = &v.getValueAtRang(0);
                            m = v.getMaximum();
                        }
                    }
                    if (strongest != nullptr) {
                        EXPECT_TRUE(strongest->isToStore()) << c.name << " " << bitrate << " " << m;
                    }
                }
            }
        }
    }
}

TEST(RoundTrip, SilenceStaysSilent) {
    const SampleBlock silence(2, SampleRow(944 * kFrames + 200, 0));
    for (int bitrate : kBitrates) {
        const SampleBlock out = roundTrip(silence, bitrate);
        for (const SampleRow& row : out) {
            for (int32_t v : row) ASSERT_EQ(v, 0) << bitrate;
        }
    }
}

TEST(RoundTrip, LoudestInputStaysWithinTheOutputRange) {
    const SampleBlock square = generate(2, 944 * kFrames + 200, [](int ch, int i) {
        return (i / (40 + 9 * ch)) % 2 ? 32767 : -32768;
    });
    for (int bitrate : kBitrates) {
        for (const SampleRow& row : roundTrip(square, bitrate)) {
            for (int32_t v : row) {
                ASSERT_LE(v, 32766);
                ASSERT_GE(v, -32766);
            }
        }
    }
}

TEST(RoundTrip, MonoInputDecodesToTwoEqualChannels) {
    const SampleBlock stereo = chord(944 * kFrames + 200);
    const SampleBlock mono{stereo[0]};
    for (int bitrate : {64, 256}) {
        const SampleBlock out = roundTrip(mono, bitrate);
        EXPECT_EQ(out[0], out[1]);
    }
}
