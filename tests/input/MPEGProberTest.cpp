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

Bytes xingFrame(const std::string& tag, uint32_t flags, const Bytes& fields) {
    return kHeader + zeros(32) + text(tag) + be32(flags) + fields + zeros(400);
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
    ProbedMPEGInfo i = probe(xingFrame("Xing", 3, be32(1000) + be32(417000)));
    EXPECT_TRUE(i.isVBR());
    EXPECT_EQ(i.getLength(), 26122);  // 1152 × 1000 × 1000 / 44100
    EXPECT_EQ(i.getFileSize(), 417000);
    EXPECT_EQ(i.getBitrate(), 127);  // 3,336,000 / 26,122

    i = probe(xingFrame("Lame", 1, be32(1000)));
    EXPECT_TRUE(i.isVBR());
    EXPECT_EQ(i.getLength(), 26122);
    EXPECT_EQ(i.getFileSize(), 0);
    EXPECT_EQ(i.getBitrate(), 0);

    // "Info" (lame's constant-bitrate tag) and other letter cases are not VBR tags.
    EXPECT_FALSE(probe(xingFrame("Info", 3, be32(1000) + be32(417000))).isVBR());
    EXPECT_FALSE(probe(xingFrame("XING", 3, be32(1000) + be32(417000))).isVBR());
}

TEST_F(Probe, VbrTagWithoutPlayTimeIsAnArithmeticError) {
    EXPECT_THROW(probe(xingFrame("Xing", 2, be32(417000))), ArithmeticException);
    EXPECT_THROW(probe(xingFrame("Lame", 3, be32(0) + be32(417000))), ArithmeticException);
    // 38 frames of 1152 samples at 44100 Hz are 992 ms; 0 frames are 0 ms.
    EXPECT_THROW(probe(xingFrame("Xing", 1, be32(0))), ArithmeticException);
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

TEST_F(Probe, Mpeg2FileThatEndsAfterItsHeaderGivesNoError) {
    const ProbedMPEGInfo i = probe(be32(0xFFF340C4) + zeros(2));
    EXPECT_EQ(i.getFileSize(), -2);
    EXPECT_LE(i.getLength(), 0);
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
        const std::string path = fixture(name);
        int status = 0;
        const std::string out = commandOutput("soxi -D '" + path + "' 2>/dev/null", &status);
        ASSERT_EQ(status, 0) << "soxi cannot read " << path << " (sox with its MP3 format is needed)";
        const double soxSeconds = std::strtod(out.c_str(), nullptr);
        if (soxSeconds < 10.0) continue;
        ++compared;
        const ProbedMPEGInfo i = MPEGProber::probeFile(File(path));
        EXPECT_EQ(i.isVBR(), name.rfind("vbr_xing", 0) == 0) << name;
        EXPECT_EQ(i.getLayer(), 3) << name;
        const int samplesPerFrame = i.getVersion() == 1 ? 1152 : 576;
        const double frameMs = 1000.0 * samplesPerFrame / i.getSamplingRate();
        EXPECT_NEAR(static_cast<double>(i.getLength()), soxSeconds * 1000, 3 * frameMs) << name;
    }
    EXPECT_GE(compared, 4);  // constant bitrate with and without a tag, Xing, MPEG-2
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
