/*
 * Checks the frame encoder against a slow reference that builds the same frame in the plainest
 * way, and then its spectrum, reports, text and refusals one by one. The reference transforms mid
 * and side, sorts the bins into six bands per channel and hands out the bit budget one coefficient
 * at a time, strongest first. Encoder and reference must agree in the frame's bytes and in the
 * content of all twelve bands. Synthetic, random and recorded blocks feed this comparison, so that
 * ties, empty bands and exactly filled frames come up.
 */
#include "CodecTestSupport.h"

#include "codec/BitWriter.h"
#include "codec/FrameLayout.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <memory>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// The frame encoder written the straightforward way: one addValue per bin,
// and an allocation that rescans all twelve bands and recounts all twelve
// headers at every step.
struct ReferenceFrame {
    // Indexed by channel, 0 for mid and 1 for side, and then by band.
    std::array<std::array<std::unique_ptr<Values>, 6>, 2> values;
    std::vector<uint8_t> bytes;
    bool filledToTheBit = false;  // the last coefficient taken made the budget exactly

    // Header bits of all twelve bands if the given band took one more coefficient. An empty band
    // still costs its entry count, and the first coefficient of a band makes its header longer, so
    // the candidate's band is counted as filled before it is.
    int allHeaders(int channel, int band) const {
        int bits = 0;
        for (int ch = 0; ch < 2; ++ch) {
            for (int k = 0; k < 6; ++k) {
                const Values& v = *values[static_cast<size_t>(ch)][static_cast<size_t>(k)];
                bits += v.getEnteteSizeInBits((ch == channel && k == band) || v.getToStoreValues() > 0);
            }
        }
        return bits;
    }
};

// Encodes a block of 1024 samples per channel the slow way. The values stay in the result, so that
// a test can compare the bands as well as the bytes.
ReferenceFrame referenceEncode(const SampleBlock& block, int bitrate) {
    ReferenceFrame r;
    const SampleBlock ms = Pelmar::stereoToMidSize(Pelmar::monoToStereo(block));
    const int cut = FrameEncoder::getCutFrequency(bitrate);
    // Band k covers the bins from first[k] up to, but without, first[k + 1]. Only the end of band
    // 5 moves with the bitrate.
    const int first[] = {0, 15, 30, 61, 124, 251, cut};
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<Complex> c = Pelmar::FFT(ms[static_cast<size_t>(ch)]);
        for (int band = 0; band < 6; ++band) {
            auto v = std::make_unique<Values>(band, bitrate);
            for (int bin = first[band]; bin < first[band + 1]; ++bin) {
                // Positions count from the start of the band, as the index fields of a frame do:
                // bin 130 in band 4 is stored as 6.
                v->addValue(Value(bin - first[band], static_cast<float>(c[static_cast<size_t>(bin)].re),
                                  static_cast<float>(c[static_cast<size_t>(bin)].im)));
            }
            v->setIntensityResolution(band == 0 ? ZarnV2Format::tempResIntLow : ZarnV2Format::tempResIntHigh);
            v->unifyIntensities();
            r.values[static_cast<size_t>(ch)][static_cast<size_t>(band)] = std::move(v);
        }
    }
    const int budget = ZarnV2Format::nbBitsPerFrame(bitrate);
    // Counts the bits of the entries taken so far; headers are left out, because they are counted
    // afresh for each candidate.
    int used = 0;
    for (;;) {
        int bestChannel = -1, bestBand = -1;
        // Starting from zero, a band that offers nothing above zero is never chosen, and silence
        // ends the loop in its first round.
        float bestIntensity = 0.0f;
        for (int ch = 0; ch < 2; ++ch) {
            for (int band = 0; band < 6; ++band) {
                const float i = r.values[static_cast<size_t>(ch)][static_cast<size_t>(band)]->getIntensityOfNextValue();
                // The comparison is strict, so of equal offers the first one scanned wins: mid
                // before side, then the lower band. An encoder that settles ties in another way
                // produces different bytes.
                if (i > bestIntensity) {
                    bestIntensity = i;
                    bestChannel = ch;
                    bestBand = band;
                }
            }
        }
        if (bestChannel < 0) break;
        Values& best = *r.values[static_cast<size_t>(bestChannel)][static_cast<size_t>(bestBand)];
        const int total = used + r.allHeaders(bestChannel, bestBand) + best.getSizeOfOneValue();
        // The first candidate that does not fit ends the allocation, even if a weaker one from a
        // band with smaller entries would still fit. A total equal to the budget is accepted.
        if (total > budget) break;
        r.filledToTheBit = total == budget;
        best.setToStoreNextValue();
        used += best.getSizeOfOneValue();
    }
    ByteArrayOutputStream out;
    BitWriter bw(out, ZarnV2Format::nbOctets(bitrate));
    // The records go out as six mid bands followed by six side bands, empty ones included, since
    // the decoder expects all twelve in this order.
    for (const auto& channel : r.values) {
        for (const auto& v : channel) v->store(bw);
    }
    bw.close();
    r.bytes = out.toByteArray();
    return r;
}

// Runs the real encoder on a whole block by cutting each row into the 80, 864 and 80 samples its
// constructor takes. Rows must have 1024 samples. If keep is given, it receives a pointer to the
// encoder, which is valid only until the next call.
std::vector<uint8_t> encodeBlock(const SampleBlock& block, int bitrate, const FrameEncoder** keep = nullptr) {
    SampleBlock av(block.size()), data(block.size()), ap(block.size());
    for (size_t ch = 0; ch < block.size(); ++ch) {
        av[ch].assign(block[ch].begin(), block[ch].begin() + 80);
        data[ch].assign(block[ch].begin() + 80, block[ch].begin() + 944);
        ap[ch].assign(block[ch].begin() + 944, block[ch].end());
    }
    ByteArrayOutputStream out;
    // Keeps the encoder alive after the return; the next call replaces it and leaves older
    // pointers dangling.
    static std::unique_ptr<FrameEncoder> last;
    last = std::make_unique<FrameEncoder>(0, av, data, ap, bitrate, out);
    if (keep != nullptr) *keep = last.get();
    return out.toByteArray();
}

// Blocks of many kinds: the allocation's ties, empty bands, clipping, mono.
std::vector<SampleBlock> syntheticBlocks() {
    std::vector<SampleBlock> blocks;
    // Amplitudes from 5000 to 30000 in steps of 5000.
    for (unsigned seed = 1; seed <= 6; ++seed) blocks.push_back(noise(1024, seed, seed * 5000));
    blocks.push_back(noise(1024, 40, 20));  // band maxima around the first code
    blocks.push_back(noise(1024, 41, 2));
    blocks.push_back(sine(1024, 1000, 20000));
    blocks.push_back(sine(1024, 43.06640625, 8000));  // exactly on bin 1
    blocks.push_back(chord(1024, 5));
    blocks.push_back(chord(1024, 6));
    blocks.push_back(generate(2, 1024, [](int, int i) { return i == 300 ? 20000 : 0; }));  // equal moduli everywhere
    // A full-scale square wave. The channels differ by one in the lower half, so the side channel
    // is weak but not empty.
    blocks.push_back(generate(2, 1024, [](int ch, int i) { return i % 64 < 32 ? 32767 : -32768 + ch; }));
    // Opposite channels cancel in mid and leave the signal to side.
    blocks.push_back(generate(2, 1024, [](int ch, int) { return ch == 0 ? 1234 : -1234; }));
    // With a silent right channel mid and side are equal, which sets up ties between the two
    // channels.
    blocks.push_back(generate(2, 1024, [](int ch, int i) { return ch == 0 ? static_cast<int>(9000 * std::sin(i * 0.3)) : 0; }));
    blocks.push_back(generate(1, 1024, [](int, int i) { return static_cast<int>(12000 * std::sin(i * 0.05) + (i % 7) * 300); }));
    // Steps that wrap around cover the 16-bit range, the same on both channels, so side is empty.
    blocks.push_back(generate(2, 1024, [](int, int i) { return (i * 7919) % 65536 - 32768; }));
    return blocks;
}

// Blocks of the recordings the build makes (speech-like mono, music-like
// stereo), every 5000 samples; a mono recording gets a right channel that
// differs a little, so that the side channel is not empty.
std::vector<SampleBlock> recordedBlocks() {
    std::vector<SampleBlock> blocks;
    for (const char* name : {"speech.wav", "music.wav"}) {
        const std::string path = std::string(ZARNV2_CODEC_RECORDINGS) + "/" + name;
        // libsndfile wants the format field to be zero when a file is opened for reading, hence
        // the empty braces.
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        // A recording that cannot be opened fails the test instead of quietly leaving fewer blocks
        // to compare.
        if (f == nullptr) throw IOException("No recording " + path);
        std::vector<short> pcm(static_cast<size_t>(info.frames * info.channels));
        // This call counts frames, not single samples; the buffer holds frames * channels values.
        sf_readf_short(f, pcm.data(), info.frames);
        sf_close(f);
        for (sf_count_t start = 0; start + 1024 <= info.frames; start += 5000) {
            blocks.push_back(generate(2, 1024, [&](int ch, int i) {
                // Despite its name this is an offset into the interleaved samples: sample 10 of a
                // stereo file starts at 20.
                const size_t frame = static_cast<size_t>(start + i) * static_cast<size_t>(info.channels);
                const int32_t v = pcm[frame + (info.channels > 1 ? static_cast<size_t>(ch) : 0)];
                return info.channels > 1 ? v : v + ch * (i % 5);
            }));
        }
    }
    return blocks;
}

// Compares encoder and reference for the given blocks at all listed bitrates. The function returns
// void because the ASSERT macros need that, so the count of exactly filled frames is added to a
// parameter. A failed assertion leaves only this function, and the calling test goes on.
void expectSameAsReference(const std::vector<SampleBlock>& blocks, int& filledToTheBit) {
    for (size_t n = 0; n < blocks.size(); ++n) {
        for (int bitrate : kBitrates) {
            const FrameEncoder* e = nullptr;
            const std::vector<uint8_t> bytes = encodeBlock(blocks[n], bitrate, &e);
            const ReferenceFrame r = referenceEncode(blocks[n], bitrate);
            ASSERT_EQ(bytes, r.bytes) << "block " << n << " at " << bitrate;
            filledToTheBit += r.filledToTheBit ? 1 : 0;
            for (int ch = 0; ch < 2; ++ch) {
                for (int band = 0; band < 6; ++band) {
                    // The bytes are equal at this point; the text also compares what the encoder
                    // still holds for each band after writing. It has to be read before the next
                    // encodeBlock call destroys this encoder.
                    const Values& mine = e->getValues(ch, band);
                    const Values& theirs = *r.values[static_cast<size_t>(ch)][static_cast<size_t>(band)];
                    ASSERT_EQ(mine.toString(), theirs.toString()) << "block " << n << " at " << bitrate << " band " << band;
                }
            }
        }
    }
}

}  // namespace

TEST(FrameEncoder, ChoosesExactlyWhatTheStraightforwardAllocationChooses) {
    int filledToTheBit = 0;
    expectSameAsReference(syntheticBlocks(), filledToTheBit);
    std::mt19937 rng(99);
    std::vector<SampleBlock> random;
    for (int i = 0; i < 40; ++i) {
        // Powers of two from 1 to 32768, so that very quiet blocks are as likely as loud ones.
        const int amplitude = 1 << (rng() % 16);
        random.push_back(noise(1024, rng(), amplitude));
    }
    expectSameAsReference(random, filledToTheBit);
    // A candidate that fills the budget to the bit is taken: the case occurred.
    EXPECT_GT(filledToTheBit, 0);
}

TEST(FrameEncoder, ChoosesExactlyWhatTheStraightforwardAllocationChoosesOnRecordings) {
    const std::vector<SampleBlock> blocks = recordedBlocks();
    // Guards against recordings so short that the comparison would pass with hardly any blocks.
    ASSERT_GE(blocks.size(), 70u);
    // The helper requires the counter; its value is not checked here.
    int filledToTheBit = 0;
    expectSameAsReference(blocks, filledToTheBit);
}

// The job hands the encoder its block as the input's PCM bytes.
TEST(FrameEncoder, PcmBytesCodeLikeTheSameSamplesAsRows) {
    const std::vector<SampleBlock> blocks = {chord(1024), noise(1024, 5, 32768),
                                             generate(1, 1024, [](int, int i) { return (i * 7919) % 65536 - 32768; })};
    for (const SampleBlock& block : blocks) {
        const int channels = static_cast<int>(block.size());
        std::vector<uint8_t> pcm;
        for (int i = 0; i < 1024; ++i) {
            for (int ch = 0; ch < channels; ++ch) {
                // Noise of amplitude 32768 can reach +32768, which 16 bits do not hold.
                const int32_t v = std::clamp(block[static_cast<size_t>(ch)][static_cast<size_t>(i)], -32768, 32767);
                // Low byte first: -2 becomes 0xFE, 0xFF.
                pcm.push_back(static_cast<uint8_t>(v));
                pcm.push_back(static_cast<uint8_t>(v >> 8));
            }
        }
        // The rows are read back from the bytes instead of taken from the block, because clamping
        // may have changed samples.
        const SampleBlock rows = Pelmar::byteToInt(pcm, channels == 2);
        for (int bitrate : {64, 128, 512}) {
            const FrameEncoder* e = nullptr;
            const std::vector<uint8_t> expected = encodeBlock(rows, bitrate, &e);
            ByteArrayOutputStream out;
            const FrameEncoder fromBytes(0, pcm.data(), channels, bitrate, out);
            EXPECT_EQ(out.toByteArray(), expected) << channels << " channels at " << bitrate;
            EXPECT_EQ(fromBytes.toString(), e->toString());
            EXPECT_EQ(std::any_cast<float>(*fromBytes.getInfo(0)), std::any_cast<float>(*e->getInfo(0)));
        }
    }
    ByteArrayOutputStream out;
    // Large enough for three channels, so only the channel count can be the cause of the refusal.
    const std::vector<uint8_t> pcm(3 * 2 * 1024);
    EXPECT_THROW(FrameEncoder(0, pcm.data(), 3, 128, out), IllegalArgumentException);
}

TEST(FrameEncoder, SpectrumIsTheForwardTransformOfMidAndSide) {
    const SampleBlock block = chord(1024);
    const FrameEncoder* e = nullptr;
    encodeBlock(block, 128, &e);
    const SampleBlock ms = Pelmar::stereoToMidSize(block);
    for (int ch = 0; ch < 2; ++ch) {
        const std::vector<Complex> c = Pelmar::FFT(ms[static_cast<size_t>(ch)]);
        // Compares the doubles exactly for the lower 512 bins of the 1024-point transform, so even
        // a change that only affects rounding shows up.
        for (size_t k = 0; k < 512; ++k) {
            EXPECT_EQ(e->getSpectrum(ch)[k].re, c[k].re);
            EXPECT_EQ(e->getSpectrum(ch)[k].im, c[k].im);
        }
    }
}

TEST(FrameEncoder, SilenceGivesTwelveEmptyRecordsAndZeroBytes) {
    const SampleBlock silence(2, SampleRow(1024, 0));
    for (int bitrate : kBitrates) {
        // With no coefficient taken, the frame holds just twelve entry counts of zero and padding,
        // thus zero bytes throughout.
        EXPECT_EQ(encodeBlock(silence, bitrate), std::vector<uint8_t>(static_cast<size_t>(ZarnV2Format::nbOctets(bitrate)), 0));
    }
    EXPECT_EQ(encodeBlock(silence, 64).size(), 176u);
}

TEST(FrameEncoder, EveryFrameHasItsExactLength) {
    const std::vector<SampleBlock> blocks = {
        noise(1024, 8, 32768), generate(2, 1024, [](int, int i) { return i % 2 ? 2147483647 : -2147483647 - 1; }),
        generate(2, 1024, [](int ch, int i) { return ch ? 0 : static_cast<int>((int64_t{i} * 1103515245) % 40000); })};
    for (const SampleBlock& b : blocks) {
        for (int bitrate : kBitrates) {
            EXPECT_EQ(encodeBlock(b, bitrate).size(), static_cast<size_t>(ZarnV2Format::nbOctets(bitrate))) << bitrate;
        }
    }
}

TEST(FrameEncoder, MonoCodesLikeTwoEqualChannels) {
    const SampleBlock stereo = chord(1024);
    const SampleBlock mono{stereo[0]};
    const SampleBlock twice{stereo[0], stereo[0]};
    for (int bitrate : kBitrates) {
        const FrameEncoder* e = nullptr;
        const std::vector<uint8_t> m = encodeBlock(mono, bitrate, &e);
        // Equal channels have no difference, so the whole budget goes to mid. The checks on e come
        // before the second encodeBlock call, which replaces the encoder.
        for (int band = 0; band < 6; ++band) EXPECT_EQ(e->getValues(1, band).getToStoreValues(), 0);
        EXPECT_EQ(std::any_cast<float>(*e->getInfo(0)), 0.0f);
        EXPECT_EQ(m, encodeBlock(twice, bitrate)) << bitrate;
    }
}

TEST(FrameEncoder, ReportsTheMeanLeftRightDifference) {
    const FrameEncoder* e = nullptr;
    // Left minus right is 6 in the first half and -6 in the second. The mean of the absolute
    // differences is 6, while a signed mean would be 0.
    encodeBlock(generate(2, 1024, [](int ch, int i) { return ch ? 4 : (i < 512 ? 10 : -2); }), 96, &e);
    EXPECT_EQ(std::any_cast<float>(*e->getInfo(0)), 6.0f);
    EXPECT_EQ(e->getInfo(1), nullptr);
    EXPECT_EQ(FrameEncoder::a1({{1, -1}, {-1, 1}}), 2.0f);
    // One row is not enough, as the difference needs two channels.
    EXPECT_THROW(FrameEncoder::a1({{1, 2}}), IndexOutOfBoundsException);
    // Every band of loud noise has a maximum, so every modulus is a number.
    encodeBlock(noise(1024, 12, 20000), 96, &e);
    const float complexity = FrameEncoder::getComplexity(e->getValues());
    EXPECT_GT(complexity, 0.0f);
    EXPECT_LE(complexity, 1.0f);
}

TEST(FrameEncoder, RefusesBlocksOfTheWrongShape) {
    // Each call below breaks one thing: no rows at all, 863 samples instead of 864, a lead-in that
    // is too short, a lead-in with one channel missing, and a second row that is too short.
    const SampleBlock tail(2, SampleRow(80)), main(2, SampleRow(864));
    ByteArrayOutputStream out;
    EXPECT_THROW(FrameEncoder(0, tail, SampleBlock{}, tail, 128, out), IndexOutOfBoundsException);
    EXPECT_THROW(FrameEncoder(0, tail, SampleBlock(2, SampleRow(863)), tail, 128, out), IllegalArgumentException);
    EXPECT_THROW(FrameEncoder(0, SampleBlock(2, SampleRow(79)), main, tail, 128, out), IndexOutOfBoundsException);
    EXPECT_THROW(FrameEncoder(0, SampleBlock(1, SampleRow(80)), main, tail, 128, out), IndexOutOfBoundsException);
    EXPECT_THROW(FrameEncoder(0, tail, SampleBlock{SampleRow(864), SampleRow(3)}, tail, 128, out), IndexOutOfBoundsException);
    // All shapes are refused before a single byte goes out.
    EXPECT_EQ(out.size(), 0u);
}

TEST(FrameEncoder, StreamFailuresPassOut) {
    class Failing : public OutputStream {
    public:
        // Both overloads throw, so it does not matter which one the encoder uses to hand on its
        // frame.
        void write(int) override { throw IOException("disk full"); }
        void write(const uint8_t*, int) override { throw IOException("disk full"); }
        using OutputStream::write;
    } failing;
    const Cut c = cut(noise(2000, 3), 1);
    // The encoder writes from its constructor, so the caller meets the exception there and gets no
    // object.
    EXPECT_THROW(FrameEncoder(1, c.av, c.data, c.ap, 128, failing), IOException);
}

TEST(FrameEncoder, TextListsEveryCoefficientOnTheSpectrumScale) {
    const Cut c = cut(chord(3000), 1);
    ByteArrayOutputStream out;
    // The heading shows the number passed in, 7, although the samples are cut from frame 1.
    const FrameEncoder e(7, c.av, c.data, c.ap, 64, out);
    const std::string text = e.toString();
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(text.rfind("bloc n\u00b07\ncanal gauche\n1 # ", 0), 0u);
    EXPECT_NE(text.find("\ncanal droit\n1 # "), std::string::npos);
    // One line for the heading, then per channel its name and 256 coefficients, and a blank line
    // at the end: 1 + 2 * 257 + 1 = 516.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 2 * (1 + 256) + 1);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
}
