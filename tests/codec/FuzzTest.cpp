// Frames of random, damaged and truncated bytes: each decodes or ends in a
// typed error, and a failed frame writes nothing and keeps the tails; the
// decode job's stages decode each the same.

#include "CodecTestSupport.h"

#include "codec/FrameLayout.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

enum class Outcome { Decoded, Failed };

// The decode job's two stages (the block, then the fade and the bytes) on
// the same frame: its bytes and the tails after it, or no bytes on a failure.
std::optional<std::vector<uint8_t>> decodeInStages(const std::vector<uint8_t>& bytes, int bitrate, Tails& tails) {
    ByteArrayInputStream in(bytes);
    BitReader br(in, ZarnV2Format::nbOctets(bitrate));
    FFrameDecoder::Block s;
    try {
        FFrameDecoder::decodeBlock(br, bitrate, s);
    } catch (const IndexOutOfBoundsException&) {
        return std::nullopt;
    }
    std::vector<uint8_t> out(4 * 1024);
    FFrameDecoder::finishBlock(s, tails, out.data());
    out.resize(FFrameDecoder::kFrameBytes);
    return out;
}

Outcome decodeOrFail(const std::vector<uint8_t>& bytes, int bitrate, Tails& tails) {
    const Tails before = tails;
    Tails staged = tails;
    const std::optional<std::vector<uint8_t>> inStages = decodeInStages(bytes, bitrate, staged);
    ByteArrayInputStream in(bytes);
    ByteArrayOutputStream out;
    try {
        FFrameDecoder(0, tails, bitrate, in, out);
    } catch (const IndexOutOfBoundsException&) {
        EXPECT_EQ(out.size(), 0u);
        EXPECT_EQ(tails, before);
        EXPECT_FALSE(inStages.has_value());
        return Outcome::Failed;
    } catch (const EOBFException&) {
        ADD_FAILURE() << "an index read in F bits never exceeds 2^F - 1";
        return Outcome::Failed;
    }
    EXPECT_EQ(out.size(), 3776u);
    EXPECT_EQ(inStages, std::optional(out.toByteArray()));
    EXPECT_EQ(staged, tails);
    const SampleBlock samples = pcm(out.toByteArray());
    for (const SampleRow& row : samples) {
        for (int32_t v : row) EXPECT_LE(std::abs(v), 32766);
    }
    return Outcome::Decoded;
}

}  // namespace

TEST(FrameFuzz, RandomDamagedAndTruncatedFramesDecodeOrFailCleanly) {
    std::mt19937 rng(2024);
    const SampleBlock music = chord(944 * 6 + 200);
    for (int bitrate : kBitrates) {
        const size_t size = static_cast<size_t>(ZarnV2Format::nbOctets(bitrate));
        int decoded = 0, failed = 0;
        Tails tails{};
        const auto tally = [&](Outcome o) { (o == Outcome::Decoded ? decoded : failed)++; };
        for (int round = 0; round < 150; ++round) {
            // Uniformly random bytes, and bytes made sparse so that counts stay small.
            std::vector<uint8_t> frame(size);
            const uint8_t mask = round % 2 ? 0xFF : static_cast<uint8_t>(rng());
            for (uint8_t& b : frame) b = static_cast<uint8_t>(rng()) & mask;
            tally(decodeOrFail(frame, bitrate, tails));
            // A real frame with a few bits flipped.
            std::vector<uint8_t> damaged = encodeFrame(music, round % 6, bitrate);
            for (int flips = 1 + round % 8; flips > 0; --flips) damaged[rng() % size] ^= static_cast<uint8_t>(1u << (rng() % 8));
            tally(decodeOrFail(damaged, bitrate, tails));
            // A real frame cut short: the missing bytes read as zero bits.
            std::vector<uint8_t> cutShort = encodeFrame(music, round % 6, bitrate);
            cutShort.resize(rng() % size);
            tally(decodeOrFail(cutShort, bitrate, tails));
        }
        EXPECT_GT(decoded, 0) << bitrate;
        EXPECT_GT(failed, 0) << bitrate;
        tally(decodeOrFail(std::vector<uint8_t>(size, 0xFF), bitrate, tails));
        tally(decodeOrFail({}, bitrate, tails));
    }
}

TEST(FrameFuzz, DecodersAtUnlistedBitratesStillReadTheirFrames) {
    std::mt19937 rng(5);
    for (int bitrate : {0, 1, 100, 319, 1000}) {
        Tails tails{};
        for (int round = 0; round < 20; ++round) {
            std::vector<uint8_t> frame(static_cast<size_t>(ZarnV2Format::nbOctets(bitrate)) + 1);
            for (uint8_t& b : frame) b = static_cast<uint8_t>(rng());
            decodeOrFail(frame, bitrate, tails);
        }
    }
}
