/*
 * Tests the frame decoder on frames built field by field, where the expected samples or
 * coefficients can be computed, and on frames from the encoder. A decoder given an output does its
 * work in the constructor: it reads one frame, crossfades the start of the block with the tails of
 * the frame before, writes 944 stereo samples and leaves the last 80 of the block in the tails.
 * The tails are therefore state that the caller owns and passes from frame to frame in order.
 */
#include "CodecTestSupport.h"

#include "codec/BitWriter.h"
#include "codec/FrameLayout.h"
#include "platform/NumberText.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

using Fields = std::vector<std::pair<int, int>>;  // (value, bits)

// Packs the fields into a frame of the length the bitrate demands; bits that no field covers stay
// zero. The fields must follow the record order: mid channel first, and bands 0 to 5 within each
// channel.
std::vector<uint8_t> frameOf(int bitrate, const Fields& fields) {
    ByteArrayOutputStream out;
    BitWriter w(out, ZarnV2Format::nbOctets(bitrate));
    for (const auto& [v, b] : fields) w.writeInteger(v, b);
    w.close();
    return out.toByteArray();
}

// Empty records for the rest of a channel from band `from` on.
void emptyBands(Fields& f, int bitrate, int from) {
    // An empty record is just an entry count of zero, as wide as the band's index field. The last
    // width depends on the bitrate, so a frame built for another bitrate would be read out of
    // step.
    const int widths[] = {4, 4, 5, 6, 7, Values(5, bitrate).getFrequencyResolution()};
    for (int band = from; band < 6; ++band) f.emplace_back(0, widths[band]);
}

struct Decoded {
    std::vector<uint8_t> bytes;
    size_t consumed;
};

// Decodes a single frame and reports how much input it took. The extra byte and the one-byte reads
// make it visible if the decoder reads too far or stops short; the tails are updated in place.
Decoded decodeFrame(const std::vector<uint8_t>& frame, int bitrate, Tails& tails) {
    std::vector<uint8_t> input = frame;
    input.push_back(0x5A);  // the start of the next frame
    TrickleInputStream in(input);
    CountingOutputStream out;
    FFrameDecoder(0, tails, bitrate, in, out);
    EXPECT_EQ(out.writes, 1);
    return Decoded{out.bytes, in.position()};
}

}  // namespace

TEST(FFrameDecoder, EmptyFrameFadesThePreviousTailOut) {
    Tails tails;
    tails[0].fill(1000);
    tails[1].fill(-1000);
    const Decoded d = decodeFrame(std::vector<uint8_t>(176, 0), 64, tails);
    // 944 samples of 2 channels at 2 bytes each are 3776 bytes.
    ASSERT_EQ(d.bytes.size(), 3776u);
    EXPECT_EQ(d.consumed, 176u);
    const SampleBlock s = pcm(d.bytes);
    EXPECT_EQ(s[0][0], 1000);
    EXPECT_EQ(s[1][0], -1000);
    for (int i = 0; i < 80; ++i) {
        // With a silent block only the old tail is heard, weighted by logistic(80 - i). At i = 0
        // the weight is slightly above 1, and 1000.004 is cut to 1000.
        EXPECT_EQ(s[0][static_cast<size_t>(i)], static_cast<int>(FFrameDecoder::logistic(80 - i) * 1000)) << i;
        EXPECT_EQ(s[1][static_cast<size_t>(i)], static_cast<int>(FFrameDecoder::logistic(80 - i) * -1000)) << i;
    }
    // The OR of both samples is zero only if both are.
    for (size_t i = 80; i < 944; ++i) EXPECT_EQ(s[0][i] | s[1][i], 0);
    for (const auto& row : tails) {
        for (int v : row) EXPECT_EQ(v, 0);
    }
}

TEST(FFrameDecoder, CrossfadeWeights) {
    // The weights miss 0 and 1 by a little, and a pair adds up to slightly more than 1. These
    // exact doubles matter because the products are truncated to integers, where a small change
    // can move a sample by one.
    EXPECT_DOUBLE_EQ(FFrameDecoder::logistic(0), -0.00000015005534671069798);
    EXPECT_DOUBLE_EQ(FFrameDecoder::logistic(40), 0.5000035126628254);
    EXPECT_DOUBLE_EQ(FFrameDecoder::logistic(79), 0.9982535229715622);
    EXPECT_DOUBLE_EQ(FFrameDecoder::logistic(80), 1.0000043391371265);
    EXPECT_DOUBLE_EQ(FFrameDecoder::logistic(0) + FFrameDecoder::logisticInverse(0), 1.0000041890817797);
    EXPECT_DOUBLE_EQ(FFrameDecoder::logistic(40) + FFrameDecoder::logisticInverse(40), 1.0000070253256508);
    EXPECT_EQ(FFrameDecoder::linear(20), 0.25);
    EXPECT_EQ(FFrameDecoder::linearInverse(20), 0.75);
    EXPECT_EQ(FFrameDecoder::abs(-2.5f), 2.5f);
}

TEST(FFrameDecoder, FadeEdgeCases) {
    const struct {
        // Truncation decides the results: 1000 * logistic(0) is about -0.00015 and gives 0, while
        // 1000 * logistic(79) is 998.25 and gives 998. Equal sample and tail at 40 give 1000.007,
        // thus 1000.
        int sample, tail, at, expected;
    } cases[] = {{0, -1000, 0, -1000}, {1000, 0, 0, 0}, {0, 1000, 0, 1000}, {1000, 1000, 40, 1000}, {1000, 0, 79, 998}};
    for (const auto& c : cases) {
        FFrameDecoder::Block s{};
        Tails t{};
        s[0][static_cast<size_t>(c.at)] = c.sample;
        t[0][static_cast<size_t>(c.at)] = c.tail;
        s[1][950] = 77;
        FFrameDecoder::fade(s, t);
        EXPECT_EQ(s[0][static_cast<size_t>(c.at)], c.expected) << c.sample << " " << c.tail << " " << c.at;
        // The new tail starts at sample 944 of the block, so sample 950 lands at index 6. It
        // replaces the old tail, which is why the other channel's entry is zero afterwards.
        EXPECT_EQ(t[1][6], 77);
        EXPECT_EQ(t[0][static_cast<size_t>(c.at)], 0);
    }
}

TEST(FFrameDecoder, ClampsTheOutputButNotTheTails) {
    // A full-scale DC term in both mid and side: left is twice the limit.
    Fields f;
    for (int ch = 0; ch < 2; ++ch) {
        // One record with one entry: the count, a code for the value width (3 stands for 7 bits),
        // the 8-bit maximum, then the entry's index and its two values. Of the 7-bit codes, 127 is
        // the full maximum and 64 is zero.
        f.insert(f.end(), {{1, 4}, {3, 3}, {239, 8}, {0, 4}, {127, 7}, {64, 7}});
        emptyBands(f, 160, 1);
    }
    Tails tails{};
    const SampleBlock s = pcm(decodeFrame(frameOf(160, f), 160, tails).bytes);
    // Sample 500 lies behind the 80 crossfaded ones. Mid and side are equal, so they add up on the
    // left, where the output stops at 32766, and cancel on the right.
    EXPECT_EQ(s[0][500], 32766);
    EXPECT_EQ(s[1][500], 0);
    // The tail keeps the unclipped value, so clipping comes after the crossfade with the next
    // frame and not before it.
    EXPECT_GT(tails[0][0], 60000);
    EXPECT_EQ(tails[1][0], 0);
}

TEST(FFrameDecoder, WritesOneFrameAndConsumesOneAtEveryBitrate) {
    const SampleBlock signal = chord(944 * 4 + 200);
    for (int bitrate : kBitrates) {
        // The tails live across the four frames, as they do when a whole stream is decoded.
        Tails tails{};
        for (int frame = 0; frame < 4; ++frame) {
            const Decoded d = decodeFrame(encodeFrame(signal, frame, bitrate), bitrate, tails);
            EXPECT_EQ(d.bytes.size(), 3776u);
            EXPECT_EQ(d.consumed, static_cast<size_t>(ZarnV2Format::nbOctets(bitrate)));
        }
    }
}

TEST(FFrameDecoder, EntriesLandOnTheirBinsAndLaterOnesWin) {
    // Band 0's index field reaches bin 15, the first of band 1.
    Fields f{{1, 4}, {3, 3}, {200, 8}, {15, 4}, {127, 7}, {64, 7}};
    Fields g = f;
    emptyBands(f, 160, 1);
    // Index 0 of band 1 is bin 15 as well. Band 1 is read after band 0, so its entry replaces the
    // one already there.
    g.insert(g.end(), {{1, 4}, {3, 3}, {200, 8}, {0, 4}, {2, 7}, {2, 7}});
    emptyBands(g, 160, 2);
    emptyBands(f, 160, 0);
    emptyBands(g, 160, 0);
    // Cuts the text line of bin 15 out of the decoder's listing; the first match belongs to the
    // first channel.
    const auto line = [](const std::vector<uint8_t>& frame) {
        ByteArrayInputStream in(frame);
        Tails t{};
        ByteArrayOutputStream out;
        const FFrameDecoder d(3, t, 160, in, out);
        const std::string text = d.toString();
        const size_t at = text.find("\n15 # ");
        return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    };
    const float m = FFrameDecoder::digitalToRealMaximum(200, 8);
    EXPECT_EQ(line(frameOf(160, f)), "15 # " + toDecimalText(m) + " # 0.0 # " + toDecimalText(m));
    const float neg = FFrameDecoder::digitalToReal(2, 7) * m;
    EXPECT_EQ(line(frameOf(160, g)), "15 # " + toDecimalText(neg) + " # " + toDecimalText(neg) + " # " +
                                         toDecimalText(static_cast<float>(std::sqrt(2.0 * double(neg) * double(neg)))));
}

TEST(FFrameDecoder, MagnitudesKeepTheirSignInTheImaginaryPart) {
    Fields f;
    emptyBands(f, 160, 0);
    // Takes the empty records of bands 5 and 4 off again, so that band 4 can carry an entry.
    f.pop_back();
    f.pop_back();
    // Band 4 stores one signed value per entry instead of two. Index 5 counts from the band's
    // first bin, 124, and so means bin 129.
    f.insert(f.end(), {{1, 7}, {3, 3}, {200, 8}, {5, 7}, {2, 7}});
    emptyBands(f, 160, 5);
    emptyBands(f, 160, 0);
    ByteArrayInputStream in(frameOf(160, f));
    Tails t{};
    ByteArrayOutputStream out;
    const FFrameDecoder d(0, t, 160, in, out);
    const std::string text = d.toString();
    const float v = FFrameDecoder::digitalToReal(2, 7) * FFrameDecoder::digitalToRealMaximum(200, 8);
    // The value v is spread over both parts as -v / sqrt(2) and v / sqrt(2), which keeps its size
    // and leaves its sign in the imaginary part.
    const std::string expected = "129 # " + toDecimalText(-v / 1.4142135f) + " # " + toDecimalText(v / 1.4142135f) + " # ";
    EXPECT_NE(text.find("\n" + expected), std::string::npos);
}

TEST(FFrameDecoder, BinsAboveTheMirrorHaveNoEffect) {
    Fields base;
    base.insert(base.end(), {{1, 4}, {3, 3}, {180, 8}, {3, 4}, {100, 7}, {20, 7}});
    emptyBands(base, 512, 1);
    Fields high = base;
    base.pop_back();
    high.pop_back();
    base.emplace_back(0, 9);
    // Index 400 in band 5, which starts at bin 251, is bin 651. Mirroring overwrites that bin with
    // the conjugate of bin 1024 - 651 = 373, so the entry cannot reach the samples or the tails.
    high.insert(high.end(), {{1, 9}, {3, 3}, {200, 8}, {400, 9}, {120, 7}});
    emptyBands(base, 512, 0);
    emptyBands(high, 512, 0);
    Tails a{}, b{};
    EXPECT_EQ(decodeFrame(frameOf(512, base), 512, a).bytes, decodeFrame(frameOf(512, high), 512, b).bytes);
    EXPECT_EQ(a, b);
}

TEST(FFrameDecoder, GetSamplesIsTheMidOfTheFirstQuarter) {
    Tails tails{};
    // The first samples become 3 and -4. Half their sum is -0.5, which has to be cut to 0;
    // rounding down would give -1.
    tails[0][0] = 3;
    tails[1][0] = -4;
    ByteArrayInputStream in(std::vector<uint8_t>(263, 0));
    ByteArrayOutputStream out;
    const FFrameDecoder d(0, tails, 96, in, out);
    const std::vector<int32_t> m = d.getSamples();
    ASSERT_EQ(m.size(), 256u);
    EXPECT_EQ(m[0], 0);
}

TEST(FFrameDecoder, CloneSpectrumMirrorsBothRows) {
    FFrameDecoder::Spectrum c{};
    for (size_t r = 0; r < 2; ++r) {
        for (size_t k = 0; k < 1024; ++k) c[r][k] = {double(k) + r, double(k) * 2 + 1};
    }
    FFrameDecoder::cloneSpectrum(c);
    for (size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(c[r][0].re, double(r));
        EXPECT_EQ(c[r][0].im, 1.0);
        // Bin 512 is its own mirror image, so its imaginary part just changes sign: 2 * 512 + 1 =
        // 1025 becomes -1025.
        EXPECT_EQ(c[r][512].im, -1025.0);
        for (size_t k = 1; k < 512; ++k) {
            EXPECT_EQ(c[r][k].re, double(k) + r);
            EXPECT_EQ(c[r][1024 - k].re, c[r][k].re);
            EXPECT_EQ(c[r][1024 - k].im, -c[r][k].im);
        }
    }
}

TEST(FFrameDecoder, WritesItsFrameInOneWriteAndLeavesTheInputAtTheNext) {
    const std::vector<uint8_t> frame = encodeFrame(chord(2000), 1, 128);
    Tails tails{};
    std::vector<uint8_t> two = frame;
    two.push_back(0x42);
    TrickleInputStream in(two);
    CountingOutputStream out;
    FFrameDecoder(1, tails, 128, in, out);
    EXPECT_EQ(out.bytes.size(), 3776u);
    EXPECT_EQ(out.writes, 1);
    EXPECT_EQ(in.read(), 0x42);
}

TEST(FFrameDecoder, DamagedFrameFailsBeforeWritingOrTouchingTheTails) {
    // All ones: band 0 says 15 entries of two 11-bit codes, more than 176 bytes hold.
    std::vector<uint8_t> frame(176, 0xFF);
    Tails tails;
    for (auto& row : tails) row.fill(123);
    const Tails before = tails;
    ByteArrayInputStream in(frame);
    CountingOutputStream out;
    EXPECT_THROW(FFrameDecoder(0, tails, 64, in, out), IndexOutOfBoundsException);
    // Reading the fields fails before the crossfade, so a caller that catches the exception still
    // has the tails of the last good frame.
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_EQ(tails, before);
}

TEST(FFrameDecoder, BuildsWithoutDecodingAndNeedsAnOutput) {
    TrickleInputStream in(std::vector<uint8_t>(400, 0));
    Tails tails{};
    FFrameDecoder d(5, tails, 128, in);
    // Without an output the constructor does not decode; the one byte gone is the one the bit
    // reader fetches when it is built.
    EXPECT_EQ(in.position(), 1u);
    EXPECT_THROW(d.toString(), NullPointerException);
    EXPECT_THROW(d.decode(), NullPointerException);
}
