/*
 * Checks the stream that evens out the sample rate for the encoder. At exactly 22050 it hands out
 * each source frame twice; at the other rates tried the bytes pass unchanged. It fills the whole
 * block asked for and goes on with zeros once the source has ended, so a caller can't learn of the
 * end from the returned count. Most tests use numbered samples, which show at once where a byte
 * came from; the last one compares with a real MP3 file.
 */
#include "Fixtures.h"
#include "input/MP3AudioInputStream.h"
#include "input/MP3InputStream.h"
#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"

#include <gtest/gtest.h>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// The two flags mean signed and little-endian.
AudioFormat pcm16(float rate, int channels) { return AudioFormat(rate, 16, channels, true, false); }

// A source of the given bytes at the given rate, as the encode job builds it.
std::shared_ptr<AudioInputStream> source(std::vector<uint8_t> bytes, float rate, int channels) {
    return std::make_shared<AudioInputStream>(std::make_shared<ByteArrayInputStream>(std::move(bytes)),
                                              pcm16(rate, channels), AudioSystem::NOT_SPECIFIED);
}

// 16-bit little-endian samples 1, 2, 3, ...
std::vector<uint8_t> counting(int samples) {
    // Sample i has the value i, low byte first, so 258 becomes the bytes 2 and 1. A wrong, lost or
    // repeated sample then shows its own position.
    std::vector<uint8_t> b;
    for (int i = 1; i <= samples; ++i) {
        b.push_back(static_cast<uint8_t>(i & 0xFF));
        b.push_back(static_cast<uint8_t>(i >> 8));
    }
    return b;
}

// Joins the bytes without a sign. That is enough here, because the numbered samples are small and
// decoded ones are just compared with each other.
int sampleAt(const std::vector<uint8_t>& b, size_t i) { return b[2 * i] | (b[2 * i + 1] << 8); }

}  // namespace

TEST(MP3AudioInputStream, DoublesEveryFrameAt22050) {
    struct Case {
        int channels;
        const char* what;
    };
    for (const Case c : {Case{2, "stereo"}, Case{1, "mono"}}) {
        MP3AudioInputStream s(source(counting(1000), 22050, c.channels));
        std::vector<uint8_t> out(4000);
        // 1000 samples are 2000 bytes, which doubling turns into 4000.
        ASSERT_EQ(s.read(out, 0, 4000), 4000);
        // Output frame k is source frame k / 2.
        for (size_t k = 0; k < 1000 / static_cast<size_t>(c.channels); ++k) {
            for (int ch = 0; ch < c.channels; ++ch) {
                const size_t frame = k / 2;
                // For stereo, output frame 5 comes from source frame 2, which holds samples 5 and
                // 6; channel 1 gives 2 × 2 + 1 + 1 = 6.
                ASSERT_EQ(sampleAt(out, k * c.channels + ch), static_cast<int>(frame * c.channels + ch + 1))
                    << c.what << " frame " << k;
            }
        }
        // The reported rate stays at 22050 even though twice as many frames come out.
        EXPECT_EQ(s.getFormat().getSampleRate(), 22050.0f);
    }
}

TEST(MP3AudioInputStream, PassesOtherRatesThroughByteForByte) {
    const std::vector<uint8_t> in = counting(3000);
    // 22050.5 shows that the rate is compared exactly, not after rounding.
    for (const float rate : {44100.0f, 48000.0f, 24000.0f, 16000.0f, 22050.5f}) {
        MP3AudioInputStream s(source(in, rate, 2));
        std::vector<uint8_t> out(in.size());
        ASSERT_EQ(s.read(out, 0, static_cast<int>(out.size())), static_cast<int>(out.size()));
        EXPECT_EQ(out, in) << rate;
    }
}

TEST(MP3AudioInputStream, BlocksOfAnyLengthContinueWhereTheLastEnded) {
    // 3776 = 7 × 512 + 192: the second block starts at byte 192 of the eighth fill.
    const std::vector<uint8_t> in = counting(8000);
    MP3AudioInputStream s(source(in, 44100, 2));
    std::vector<uint8_t> out(3776 * 2, 0xEE);
    EXPECT_EQ(s.read(out, 0, 3776), 3776);
    EXPECT_EQ(s.read(out, 3776, 3776), 3776);
    // Compares both blocks in one go, so a byte lost or repeated at the seam would shift the rest.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin()));
    std::vector<uint8_t> none(4, 0xEE);
    EXPECT_EQ(s.read(none, 0, 0), 0);
    // A length of zero or less comes straight back as the result, and the buffer is not touched.
    EXPECT_EQ(s.read(none, 0, -3), -3);
    EXPECT_EQ(none, std::vector<uint8_t>(4, 0xEE));
}

TEST(MP3AudioInputStream, SilenceAfterTheEnd) {
    // 300 bytes then the end: the rest of the fill, and every later fill, is zero,
    // not a stale copy of the bytes before.
    for (const float rate : {44100.0f, 22050.0f}) {
        // 300 bytes are 75 stereo frames and end in the middle of a fill. At 22050 they become 150
        // frames, or 600 bytes.
        MP3AudioInputStream s(source(std::vector<uint8_t>(300, 0x5A), rate, 2));
        std::vector<uint8_t> out(5000, 0xEE);
        ASSERT_EQ(s.read(out, 0, 5000), 5000);
        const size_t audio = rate == 22050.0f ? 600 : 300;
        for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < audio ? 0x5A : 0) << rate << " byte " << i;
        // A later read still returns the full length, now with nothing but zeros.
        ASSERT_EQ(s.read(out, 0, 5000), 5000);
        EXPECT_EQ(out, std::vector<uint8_t>(5000, 0));
    }
}

TEST(MP3AudioInputStream, ClosingClosesTheSource) {
    class Watched : public ByteArrayInputStream {
    public:
        using ByteArrayInputStream::ByteArrayInputStream;
        void close() override { ++closes; }
        int closes = 0;
    };
    auto raw = std::make_shared<Watched>(counting(10));
    // The call has to pass through two wrappers before it reaches the counting stream.
    MP3AudioInputStream s(std::make_shared<AudioInputStream>(raw, pcm16(44100, 2), AudioSystem::NOT_SPECIFIED));
    s.close();
    EXPECT_EQ(raw->closes, 1);
}

TEST(MP3AudioInputStream, RealMp3At22050ComesOutTwiceAsLong) {
    auto file = std::make_shared<FileInputStream>(fixture("cbr_info_22050_mono"));
    auto mp3 = std::make_shared<MP3InputStream>(file);
    const AudioFormat format = mp3->getFormat();
    MP3AudioInputStream doubled(std::make_shared<AudioInputStream>(mp3, format, AudioSystem::NOT_SPECIFIED));

    MP3InputStream plain(std::make_shared<FileInputStream>(fixture("cbr_info_22050_mono")));
    // Room for 9216 bytes, which is 4608 mono samples.
    std::vector<uint8_t> direct(2304 * 4);
    int got = 0;
    // A single read stops at the end of a decoded frame, so it takes several to fill the block.
    while (got < static_cast<int>(direct.size()))
        got += plain.read(direct.data() + got, static_cast<int>(direct.size()) - got);

    std::vector<uint8_t> out(direct.size() * 2);
    // One call is enough here, as this stream fills the whole block by itself.
    doubled.read(out, 0, static_cast<int>(out.size()));
    for (size_t i = 0; i < direct.size() / 2; ++i) {
        // In mono a frame is one sample, so source sample i appears at 2i and again at 2i + 1.
        ASSERT_EQ(sampleAt(out, 2 * i), sampleAt(direct, i)) << i;
        ASSERT_EQ(sampleAt(out, 2 * i + 1), sampleAt(direct, i)) << i;
    }
}
