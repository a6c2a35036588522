// Pins the exact bytes of encoded frames and of decoded PCM: a digest of the
// frames a fixed set of blocks gives at each bitrate, and of the PCM those
// frames decode to one after the other with one pair of tails. Any change to
// a rounding step, a tie rule or the transform shows up here.

#include "CodecTestSupport.h"

#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

constexpr int kFramesPerSignal = 3;

uint64_t fnv1a(uint64_t h, const std::vector<uint8_t>& bytes) {
    for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}
constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull;

// A fixed linear congruential generator: the same noise everywhere.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : s_(seed) {}
    int32_t next(int amplitude) {
        s_ = s_ * 1664525u + 1013904223u;
        return static_cast<int32_t>((s_ >> 8) % static_cast<uint32_t>(2 * amplitude + 1)) - amplitude;
    }

private:
    uint32_t s_;
};

// kFramesPerSignal frames' worth of each signal, one after the other, and
// a mono signal apart (its frames are coded from one channel).
SampleBlock stereoSignals() {
    const int n = 944 * kFramesPerSignal;
    Lcg lcg(20240601u);
    std::vector<std::function<int32_t(int, int)>> parts = {
        [](int ch, int i) { return static_cast<int32_t>(14000 * std::sin(2 * M_PI * 1000 * i / 44100.0 + ch)); },
        [](int ch, int i) {
            double v = 0;
            const double notes[] = {196.0, 246.94, 293.66, 392.0, 493.88};
            for (int k = 0; k < 5; ++k) {
                for (int h = 1; h <= 4; ++h) v += 1800.0 / h * std::sin(2 * M_PI * notes[k] * h * i / 44100.0 + k + ch);
            }
            return static_cast<int32_t>(v * (ch == 0 ? 1.0 : 0.6));
        },
        [&lcg](int, int) { return lcg.next(20000); },
        [](int, int) { return 0; },
        [](int ch, int i) { return (i / 50) % 2 == 0 ? 32767 : -32768 + ch; },
    };
    SampleBlock s(2, SampleRow(parts.size() * static_cast<size_t>(n)));
    for (size_t p = 0; p < parts.size(); ++p) {
        for (int ch = 0; ch < 2; ++ch) {
            for (int i = 0; i < n; ++i) s[static_cast<size_t>(ch)][p * static_cast<size_t>(n) + static_cast<size_t>(i)] = parts[p](ch, i);
        }
    }
    return s;
}

SampleBlock monoSignal() {
    return generate(1, 944 * kFramesPerSignal + 80, [](int, int i) {
        return static_cast<int32_t>(9000 * std::sin(i * 0.02) + 3000 * std::sin(i * 0.71));
    });
}

struct Digests {
    uint64_t frames;
    uint64_t pcm;
};

Digests digestsAt(int bitrate) {
    std::vector<std::vector<uint8_t>> frames;
    const SampleBlock stereo = stereoSignals();
    const int stereoFrames = static_cast<int>(stereo[0].size() / 944);
    for (int f = 0; f < stereoFrames; ++f) frames.push_back(encodeFrame(stereo, f, bitrate));
    const SampleBlock mono = monoSignal();
    for (int f = 0; f < kFramesPerSignal; ++f) frames.push_back(encodeFrame(mono, f, bitrate));

    uint64_t frameDigest = kFnvBasis;
    ByteArrayOutputStream file;
    for (const auto& f : frames) {
        frameDigest = fnv1a(frameDigest, f);
        file.write(f);
    }
    ByteArrayInputStream in(file.toByteArray());
    ByteArrayOutputStream wav;
    Tails tails{};
    for (size_t f = 0; f < frames.size(); ++f) FFrameDecoder(static_cast<int>(f), tails, bitrate, in, wav);
    return {frameDigest, fnv1a(kFnvBasis, wav.toByteArray())};
}

// Frames of sparse random bytes, decoded one after the other: resolutions up
// to 11 bits, entries past their band and frames that fail. A failed frame
// counts as the byte 0xEE in the digest.
uint64_t damagedDigestAt(int bitrate) {
    Lcg lcg(77u + static_cast<uint32_t>(bitrate));
    const int size = ZarnV2Format::nbOctets(bitrate);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    Tails tails{};
    uint64_t h = kFnvBasis;
    for (int f = 0; f < 40; ++f) {
        const uint32_t mask = f % 3 == 0 ? 0xFFu : (f % 3 == 1 ? 0x11u : 0x03u);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(static_cast<uint32_t>(lcg.next(128) + 128) & mask);
        ByteArrayInputStream in(bytes);
        ByteArrayOutputStream wav;
        try {
            FFrameDecoder(f, tails, bitrate, in, wav);
            h = fnv1a(h, wav.toByteArray());
        } catch (const IndexOutOfBoundsException&) {
            h = fnv1a(h, {0xEE});
        }
    }
    return h;
}

struct Pinned {
    int bitrate;
    uint64_t frames;
    uint64_t pcm;
    uint64_t damaged;
};

constexpr Pinned kPinned[] = {
    {64, 0xAB40EA80C9CC05ADull, 0x8897AA159F28B59Cull, 0xF317825D595AB413ull},
    {96, 0xE5715AD466F182DBull, 0x2C37BDE6E9646BEAull, 0x3D7A90F452594E65ull},
    {128, 0xFAA36AC2ACD3F2F7ull, 0xFBEB83738640BB7Aull, 0xF2CA7F96175319ECull},
    {160, 0x3D825857F4E84E81ull, 0x0999E38FCEE860B6ull, 0x7ED1C2A35409B1B3ull},
    {192, 0xF6671A14FCC1753Full, 0xE0E377481E0CFCDCull, 0x9EC3CB2DA7C8E1F7ull},
    {256, 0x92D52E30F4D6D6D2ull, 0x2D01140AFACAA94Aull, 0x6E8E7151567B4D8Eull},
    {320, 0xFBC5138BEBC4792Full, 0x14F5F5BC39DDF6CFull, 0xA65BB96F1F64C9DEull},
    {384, 0x42074934E79DFB86ull, 0x955B3A8C7EBA106Bull, 0x259A15B90755FEB4ull},
    {512, 0x7527C59687163131ull, 0x55FC77A6F44B220Bull, 0x7E0CB14A3011CBE3ull},
};

}  // namespace

TEST(GoldenDigest, FramesAndDecodedPcmStayTheSameAtEveryBitrate) {
    for (const Pinned& p : kPinned) {
        const Digests d = digestsAt(p.bitrate);
        const uint64_t damaged = damagedDigestAt(p.bitrate);
        char text[160];
        std::snprintf(text, sizeof text, "{%d, 0x%016" PRIX64 "ull, 0x%016" PRIX64 "ull, 0x%016" PRIX64 "ull}",
                      p.bitrate, d.frames, d.pcm, damaged);
        EXPECT_EQ(d.frames, p.frames) << "frames at " << p.bitrate << ": " << text;
        EXPECT_EQ(d.pcm, p.pcm) << "decoded PCM at " << p.bitrate << ": " << text;
        EXPECT_EQ(damaged, p.damaged) << "damaged frames at " << p.bitrate << ": " << text;
    }
}
