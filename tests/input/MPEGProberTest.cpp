#include "Fixtures.h"
#include "input/MPEGProbeException.h"
#include "input/MPEGProber.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes zeros(size_t n) { return Bytes(n, 0); }

// MPEG-1 layer III, 128 kbit/s, 44100 Hz, joint stereo with mid/side, original.
const Bytes kHeader = be32(0xFFFB9064);

// A first frame holding a tag, and zeros: 400 of them, or up to `size` bytes in all.
Bytes xingFrame(const std::string& tag, uint32_t flags, const Bytes& fields, size_t size = 0) {
    Bytes b = kHeader + zeros(32) + text(tag) + be32(flags) + fields;
    b.resize(size > 0 ? size : b.size() + 400, 0);
    return b;
}

// Whole frames of these headers, their bodies zero: their length is the
// header's (MPEG-1 layer III at 44100 Hz: 417 bytes at 128 kbit/s, 208 at 64;
// MPEG-2 layer III mono at 22050 Hz: 104 bytes at 32 kbit/s, 208 at 64).
Bytes framesOf(const std::vector<uint32_t>& headers) {
    Bytes b;
    for (const uint32_t h : headers) {
        const bool mpeg1 = (h >> 19) & 1;
        const int kbps = (*MPEGProber::bitRates[mpeg1][3])[(h >> 12) & 15];
        const int rate = mpeg1 ? 44100 : 22050;
        const int length = (mpeg1 ? 144 : 72) * kbps * 1000 / rate;
        b = b + be32(h) + zeros(static_cast<size_t>(length) - 4);
    }
    return b;
}
constexpr uint32_t kV1At128 = 0xFFFB9064, kV1At64 = 0xFFFB5064;
constexpr uint32_t kV2MonoAt32 = 0xFFF340C4, kV2MonoAt64 = 0xFFF380C4;

std::vector<uint32_t> alternating(uint32_t a, uint32_t b, int n) {
    std::vector<uint32_t> h;
    for (int i = 0; i < n; ++i) h.push_back(i % 2 == 0 ? a : b);
    return h;
}

Bytes tagV1() { return text("TAG") + zeros(125); }

class Probe : public ::testing::Test {
protected:
    ProbedMPEGInfo probe(const Bytes& bytes) {
        const std::string path = dir / "probe.mp3";
        writeBytes(path, bytes);
        return MPEGProber::probeFile(File(path));
    }
    std::string failure(const Bytes& bytes) {
        try {
            probe(bytes);
        } catch (const MPEGProbeException& e) {
            return e.getMessage().value_or("");
        }
        return "no failure";
    }
    ScratchDir dir;
};

}  // namespace

TEST_F(Probe, ConstantBitrateWorkedExample) {
    const ProbedMPEGInfo i = probe(kHeader + zeros(4000000 - 4));
    EXPECT_EQ(i.getFileSize(), 3999992);
    EXPECT_EQ(i.getBitrate(), 128);
    EXPECT_EQ(i.getLength(), 249999);
    EXPECT_EQ(i.getChannelMode(), 2);
    EXPECT_EQ(i.getIntensityBands(), -1);
    EXPECT_TRUE(i.isMSStereo());
    EXPECT_FALSE(i.isIntensityStereo());
    EXPECT_EQ(i.getVersion(), 1);
    EXPECT_EQ(i.getLayer(), 3);
    EXPECT_EQ(i.getSamplingRate(), 44100);
    EXPECT_FALSE(i.isCRCProtected());
    EXPECT_TRUE(i.isOriginal());
    EXPECT_FALSE(i.isCopyright());
    EXPECT_FALSE(i.isVBR());
    EXPECT_FALSE(i.isPadding());
    EXPECT_FALSE(i.getID3().has_value());
}

TEST_F(Probe, XingTags) {
    ProbedMPEGInfo i = probe(xingFrame("Xing", 3, be32(1000) + be32(417000), 417000));
    EXPECT_TRUE(i.isVBR());
    EXPECT_EQ(i.getLength(), 26122);  // 1152 × 1000 × 1000 / 44100
    EXPECT_EQ(i.getFileSize(), 417000);
    EXPECT_EQ(i.getBitrate(), 127);  // 3,336,000 / 26,122

    i = probe(xingFrame("Lame", 1, be32(1000), 417000));
    EXPECT_TRUE(i.isVBR());
    EXPECT_EQ(i.getLength(), 26122);
    EXPECT_EQ(i.getFileSize(), 0);
    EXPECT_EQ(i.getBitrate(), 0);

    // "Info" (lame's constant-bitrate tag) and other letter cases are not VBR tags.
    EXPECT_FALSE(probe(xingFrame("Info", 3, be32(1000) + be32(417000), 417000)).isVBR());
    EXPECT_FALSE(probe(xingFrame("XING", 3, be32(1000) + be32(417000), 417000)).isVBR());
}

TEST_F(Probe, XingTagOfMpeg2StandsAfterItsShorterSideInformation) {
    // Layer III of MPEG-2 and 2.5: 9 bytes of side information in mono, 17 in
    // stereo, and 576 samples to a frame.
    struct Case {
        uint32_t header;
        size_t sideInfo;
        int64_t length;
    };
    for (const Case c : {Case{0xFFF340C4, 9, 26122},   // MPEG-2, 22050 Hz, mono: 576 × 1000 × 1000 / 22050
                         Case{0xFFF34044, 17, 26122},  // the same in joint stereo
                         Case{0xFFF344C4, 9, 24000},   // MPEG-2 at 24000 Hz
                         Case{0xFFE328C4, 9, 72000}}) {  // MPEG-2.5 at 8000 Hz
        const ProbedMPEGInfo i = probe(be32(c.header) + zeros(c.sideInfo) + text("Xing") + be32(3) + be32(1000) +
                                       be32(60000) + zeros(60000));
        EXPECT_TRUE(i.isVBR()) << std::hex << c.header;
        EXPECT_EQ(i.getLength(), c.length) << std::hex << c.header;
        EXPECT_EQ(i.getFileSize(), 60000) << std::hex << c.header;
    }
}

TEST_F(Probe, TagCountsTheFileCannotHoldAreNotTrusted) {
    // 417,000 bytes hold at most 4343 frames of 96 bytes (32 kbit/s at 48000 Hz,
    // the smallest MPEG-1 layer III frame). A count not trusted, or none, leaves
    // the play time to the frames: here one frame and zeros, so the constant
    // bitrate rule.
    const int64_t constantBitrate = (417000 - 8) / 16;
    struct Case {
        uint32_t flags;
        Bytes fields;
        int64_t length;
    };
    const Case cases[] = {
        {3, be32(4343) + be32(417000), 4343LL * 1152 * 1000 / 44100},
        {3, be32(4344) + be32(417000), constantBitrate},
        {3, be32(0x7FFFFFFF) + be32(417000), constantBitrate},
        {3, be32(0xFFFFFFFF) + be32(417000), constantBitrate},
        {3, be32(0) + be32(417000), constantBitrate},
        {2, be32(417000), constantBitrate},
    };
    for (const Case& c : cases) {
        const ProbedMPEGInfo i = probe(xingFrame("Xing", c.flags, c.fields, 417000));
        EXPECT_TRUE(i.isVBR());
        EXPECT_EQ(i.getLength(), c.length) << "frames " << MPEGProber::extractInt(c.fields.data(), 0, 4);
    }
    // Over frames whose bitrates differ, the frames are counted, the tag's frame not among them.
    const ProbedMPEGInfo i =
        probe(xingFrame("Xing", 1, be32(200000), 417) + framesOf(alternating(kV1At128, kV1At64, 10)));
    EXPECT_EQ(i.getLength(), 10LL * 1152 * 1000 / 44100);
}

TEST_F(Probe, VariableBitrateWithoutATagIsCountedFrameByFrame) {
    const Bytes ten = framesOf(alternating(kV1At128, kV1At64, 10));  // 5 × 417 + 5 × 208 bytes
    const int64_t tenFrames = 10LL * 1152 * 1000 / 44100;           // 261 ms
    ProbedMPEGInfo i = probe(ten);
    EXPECT_FALSE(i.isVBR());
    EXPECT_EQ(i.getLength(), tenFrames);
    EXPECT_EQ(i.getFileSize(), 3125);
    EXPECT_EQ(i.getBitrate(), 3125 * 8 / tenFrames);
    // The walk ends where no header follows a frame, and counts whole frames only.
    EXPECT_EQ(probe(ten + tagV1()).getLength(), tenFrames);
    EXPECT_EQ(probe(ten + Bytes(4096, 0x5A)).getLength(), tenFrames);
    EXPECT_EQ(probe(Bytes(ten.begin(), ten.end() - 100)).getLength(), 9LL * 1152 * 1000 / 44100);
    // MPEG-2 layer III: 576 samples to a frame.
    EXPECT_EQ(probe(framesOf(alternating(kV2MonoAt32, kV2MonoAt64, 20))).getLength(), 20LL * 576 * 1000 / 22050);
    // Frames of one bitrate keep the constant-bitrate rule, junk after them included.
    const Bytes same = framesOf(std::vector<uint32_t>(10, kV1At128)) + zeros(4096);
    EXPECT_EQ(probe(same).getLength(), static_cast<int64_t>(same.size() - 8) / 16);
}

TEST_F(Probe, Id3v2TagIsPassedOver) {
    // Size bytes 00 00 01 00: 128 bytes of tag after the 10-byte header.
    for (const std::string id3 : {"ID3", "id3", "iD3"}) {
        const Bytes file = text(id3) + Bytes{3, 0, 0} + Bytes{0, 0, 1, 0} + Bytes(128, 0xFF) + kHeader + zeros(2000);
        const ProbedMPEGInfo i = probe(file);
        EXPECT_EQ(i.getFileSize(), static_cast<int64_t>(file.size()) - (128 + 14) - 4) << id3;
        EXPECT_EQ(i.getLayer(), 3) << id3;
    }
}

TEST_F(Probe, NegativeId3v2SizeSkipsNothingAndShrinksTheOffset) {
    // Size bytes 00 00 00 80 are -128: nothing skipped, offset -128 + 14.
    const Bytes file = text("ID3") + Bytes{3, 0, 0} + Bytes{0, 0, 0, 0x80} + kHeader + zeros(2000);
    const ProbedMPEGInfo i = probe(file);
    EXPECT_EQ(i.getFileSize(), static_cast<int64_t>(file.size()) + 114 - 4);
}

TEST_F(Probe, GarbageBeforeTheFirstFrameCountsAgainstTheSize) {
    const Bytes file = Bytes{1, 2, 3, 0xFF, 0xFF} + kHeader + zeros(2000);
    const ProbedMPEGInfo i = probe(file);
    EXPECT_EQ(i.getFileSize(), static_cast<int64_t>(file.size()) - 9 - 4);
    EXPECT_EQ(i.getBitrate(), 128);
}

TEST_F(Probe, Id3v1TagIsNotAudio) {
    const Bytes file = kHeader + zeros(4000) + tagV1();
    const ProbedMPEGInfo i = probe(file);
    ASSERT_TRUE(i.getID3().has_value());
    EXPECT_EQ(i.getFileSize(), static_cast<int64_t>(file.size()) - 8 - 128);
}

TEST_F(Probe, HeaderFieldsOfOtherVersionsAndLayers) {
    // MPEG-2 layer III, index 4 (32 kbit/s), 22050 Hz, mono: no side information skipped.
    ProbedMPEGInfo i = probe(be32(0xFFF340C4) + zeros(1000));
    EXPECT_EQ(i.getVersion(), 0);
    EXPECT_EQ(i.getSamplingRate(), 22050);
    EXPECT_EQ(i.getBitrate(), 32);
    EXPECT_EQ(i.getChannelMode(), 4);
    EXPECT_EQ(i.getIntensityBands(), -1);
    // MPEG-2.5 at 8000 Hz is reported at the MPEG-2 rate of its index.
    i = probe(be32(0xFFE328C4) + zeros(1000));
    EXPECT_EQ(i.getVersion(), 0);
    EXPECT_EQ(i.getSamplingRate(), 16000);
    EXPECT_EQ(i.getBitrate(), 16);
    // MPEG-1 layer II, joint stereo, mode extension 3, CRC, copyright: intensity bands 4.
    i = probe(be32(0xFFFC9078) + zeros(1000));
    EXPECT_EQ(i.getLayer(), 2);
    EXPECT_EQ(i.getBitrate(), 160);
    EXPECT_EQ(i.getIntensityBands(), 4);
    EXPECT_TRUE(i.isCRCProtected());
    EXPECT_TRUE(i.isCopyright());
    EXPECT_FALSE(i.isOriginal());
    // MPEG-2 layer I is accepted: index 9 is 144 kbit/s.
    i = probe(be32(0xFFF69000) + zeros(1000));
    EXPECT_EQ(i.getLayer(), 1);
    EXPECT_EQ(i.getBitrate(), 144);
    EXPECT_EQ(i.getChannelMode(), 1);
    // Layer III joint stereo with intensity stereo only.
    EXPECT_TRUE(probe(be32(0xFFFB9054) + zeros(1000)).isIntensityStereo());
}

TEST_F(Probe, Failures) {
    struct Case {
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {Bytes{0xFF, 0xFB, 0x90}, "Not a valid MPEG audio file: too short"},
        {text("ID3") + Bytes{3, 0, 0, 0, 0, 0, 0} + Bytes{0xFF, 0xFB}, "Not a valid MPEG audio file: too short"},
        {text("ID3") + Bytes{3, 0}, "Found invalid ID3v2 header.  File ends unexpectedly."},
        {zeros(5000), "Not a valid MPEG audio file: cannot find first frame"},
        // Only MPEG-1 layer I headers (0xFF 0xFF and 0xFF 0xFE).
        {be32(0xFFFF9064) + be32(0xFFFE9064) + be32(0xFFFF9064),
         "Not a valid MPEG audio file: cannot find first frame"},
        {kHeader + zeros(10), "Could not seek in MPEG file"},
        // MPEG-2 mono: 9 bytes of side information, 2 there.
        {be32(0xFFF340C4) + zeros(2), "Could not seek in MPEG file"},
        {be32(0xFFFB0064) + zeros(1000), "Illegal bitrate specified"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure(c.bytes), c.message);
    EXPECT_THROW(MPEGProber::probeFile(File(dir / "absent.mp3")), FileNotFoundException);
}

TEST(MPEGProber, HeaderTestAndBigEndianValues) {
    EXPECT_TRUE(MPEGProber::isMPEGHeader(0xFFFB9064));
    EXPECT_TRUE(MPEGProber::isMPEGHeader(0xFFE328C4));   // MPEG-2.5
    EXPECT_TRUE(MPEGProber::isMPEGHeader(0xFFF69000));   // MPEG-2 layer I
    EXPECT_FALSE(MPEGProber::isMPEGHeader(0xFFFF9064));  // MPEG-1 layer I
    EXPECT_FALSE(MPEGProber::isMPEGHeader(0xFFF99064));  // layer code 0
    EXPECT_FALSE(MPEGProber::isMPEGHeader(0xFFFBF064));  // bitrate index 15
    EXPECT_FALSE(MPEGProber::isMPEGHeader(0xFFFB9C64));  // sample-rate index 3
    EXPECT_FALSE(MPEGProber::isMPEGHeader(0xFFDB9064));  // 10 sync bits only
    const uint8_t b[] = {0x00, 0x12, 0x34, 0x56, 0x78, 0xFF};
    EXPECT_EQ(MPEGProber::extractInt(b, 1, 4), 0x12345678);
    EXPECT_EQ(MPEGProber::extractInt(b, 5, 1), 255);
    EXPECT_EQ(MPEGProber::extractInt(b, 2, 4), static_cast<int32_t>(0x345678FF));
}

TEST(MPEGProber, PlayTimeAgreesWithSoxOnRealFiles) {
    // Every fixture of 10 seconds or more, within 3 frames: lame's tag frame,
    // the encoder delay and the padding account for that much.
    int compared = 0;
    for (const std::string& name : allFixtures()) {
        const double soxSeconds = realSeconds(name);
        ASSERT_GT(soxSeconds, 0) << "soxi cannot read " << name << " (sox with its MP3 format is needed)";
        if (soxSeconds < 10.0) continue;
        ++compared;
        const ProbedMPEGInfo i = MPEGProber::probeFile(File(fixture(name)));
        const Bytes bytes = readBytes(fixture(name));
        const std::string firstFrame(bytes.begin(), bytes.begin() + 64);
        EXPECT_EQ(i.isVBR(), firstFrame.find("Xing") != std::string::npos) << name;
        EXPECT_EQ(i.getLayer(), 3) << name;
        const int samplesPerFrame = i.getVersion() == 1 ? 1152 : 576;
        const double frameMs = 1000.0 * samplesPerFrame / i.getSamplingRate();
        EXPECT_NEAR(static_cast<double>(i.getLength()), soxSeconds * 1000, 3 * frameMs) << name;
    }
    EXPECT_GE(compared, 19);  // constant, variable and average bitrate, tagged or not, at 44100 Hz and below
}

TEST(MPEGProber, TinyFileClaimingManyFramesHasItsOwnLength) {
    const ProbedMPEGInfo i = MPEGProber::probeFile(File(fixture("tagcount_200000_44100_tiny")));
    EXPECT_NEAR(static_cast<double>(i.getLength()), realSeconds("tagcount_200000_44100_tiny") * 1000, 3 * 26.2);
}

TEST(MPEGProber, RealFilesWithTags) {
    ProbedMPEGInfo i = MPEGProber::probeFile(File(fixture("id3v1_44100_stereo")));
    ASSERT_TRUE(i.getID3().has_value());
    EXPECT_EQ(i.getID3()->getSong(), "Song Title");
    EXPECT_EQ(i.getBitrate(), 128);

    // The ID3v2 tag is passed over before the frame search.
    const ProbedMPEGInfo v2 = MPEGProber::probeFile(File(fixture("id3v2_44100_stereo")));
    EXPECT_FALSE(v2.getID3().has_value());
    EXPECT_EQ(v2.getBitrate(), 128);
    EXPECT_EQ(v2.getSamplingRate(), 44100);
    const ProbedMPEGInfo both = MPEGProber::probeFile(File(fixture("id3both_44100_stereo")));
    ASSERT_TRUE(both.getID3().has_value());
    EXPECT_EQ(both.getID3()->getArtist(), "The Artist");
    // Same audio, same play time within a frame.
    EXPECT_NEAR(static_cast<double>(v2.getLength()), static_cast<double>(i.getLength()), 27);
    EXPECT_NEAR(static_cast<double>(both.getLength()), static_cast<double>(i.getLength()), 27);
}
