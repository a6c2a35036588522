/*
 * Checks the arithmetic of the format and its 8-byte header. Frame sizes are compared with fixed
 * numbers, with the formula and with the bitrate table, so the three cannot drift apart unnoticed.
 * The header tests feed byte arrays through a stream and look at the two fields, at the stream
 * position afterwards and at the message of a rejected bitrate.
 */
#include "codec/FrameLayout.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zarnv2;

// Bits are cut down and bytes rounded up: at 64, 944 * 64 * 1024 / 44100 is 1402.86, so 1402 bits,
// and 1402 / 8 = 175.25 needs 176 bytes. At 96 the 2104 bits fill exactly 263 bytes and none is
// added.
TEST(ZarnV2Format, FrameSizesOfTheNineBitrates) {
    const struct {
        int bitrate, bits, octets;
    } table[] = {{64, 1402, 176},   {96, 2104, 263},   {128, 2805, 351},  {160, 3507, 439},   {192, 4208, 526},
                 {256, 5611, 702},  {320, 7014, 877},  {384, 8417, 1053}, {512, 11222, 1403}};
    // This has to stop the test on a mismatch, since the loop indexes kBitrates with the positions
    // of the local table.
    ASSERT_EQ(std::size(table), frame::kBitrates.size());
    for (size_t i = 0; i < std::size(table); ++i) {
        const auto& row = table[i];
        EXPECT_EQ(ZarnV2Format::nbBitsPerFrame(row.bitrate), row.bits) << row.bitrate;
        EXPECT_EQ(ZarnV2Format::nbOctets(row.bitrate), row.octets) << row.bitrate;
        EXPECT_EQ(row.bits, static_cast<int>(944.0 * row.bitrate * 1024 / 44100));
        // The bitrate table carries the same sizes, worked out when the program is built.
        const frame::Bitrate& b = frame::kBitrates[i];
        EXPECT_EQ(b.kbps, row.bitrate);
        EXPECT_EQ(b.bitsPerFrame, row.bits);
        EXPECT_EQ(b.bytesPerFrame, row.octets);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(std::string(b.entry).rfind(std::to_string(b.kbps) + "kbps (1/", 0), 0u) << b.entry;
    }
    EXPECT_EQ(ZarnV2Format::mainSamples, 864);
    EXPECT_EQ(ZarnHeader::SIZE, 8);
}

// The count is samples / 944 + 1, so an exact multiple still gets one more frame: 943 samples give
// 1, 944 give 2.
TEST(ZarnV2Format, FrameCountOfAnInput) {
    EXPECT_EQ(ZarnV2Format::frameCount(0), 1);
    EXPECT_EQ(ZarnV2Format::frameCount(943), 1);
    EXPECT_EQ(ZarnV2Format::frameCount(944), 2);
    EXPECT_EQ(ZarnV2Format::frameCount(-1), 1);
    EXPECT_EQ(ZarnV2Format::frameCount(944LL * 28032), 28033);
    // Counts near and past the int range end there instead of wrapping on the + 1;
    // a negative count (a damaged play time) still gives one frame.
    constexpr int kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(ZarnV2Format::frameCount(944LL * (kMax - 1)), kMax);
    EXPECT_EQ(ZarnV2Format::frameCount(944LL * kMax), kMax);
    EXPECT_EQ(ZarnV2Format::frameCount(std::numeric_limits<int64_t>::max()), kMax);
    EXPECT_EQ(ZarnV2Format::frameCount(-944LL * 5), 1);
}

// The last field counts units of 588 samples, 75 to the second: 100 frames are 94400 samples,
// which is 2 s with 6200 left, and 6200 / 588 gives 10. The largest frame count needs a product
// wider than 32 bits. A zero is put before a value below 10, even a negative one, hence 0-1.
TEST(ZarnV2Format, StringTimeOfFrames) {
    const struct {
        int frames;
        const char* text;
    } cases[] = {{0, "0'00\"00f"},      {1, "0'00\"01f"},       {47, "0'01\"00f"},       {100, "0'02\"10f"},
                 {2803, "1'00\"00f"},   {28032, "10'00\"03f"},  {-1, "0'00\"0-1f"},
                 {std::numeric_limits<int>::max(), "766146'50\"71f"}};
    for (const auto& c : cases) EXPECT_EQ(ZarnV2Format::getStringTime(nullptr, c.frames), c.text) << c.frames;
}

// The cut is made on the text and never rounds, so 0.125 gives 0.12. An exponent is treated like
// any other characters: 1.0E7 keeps its E, and E-4 is lost entirely. Text without a point, such as
// Infinity, keeps its first two characters.
TEST(ZarnV2Format, CastCutsTwoCharactersBehindThePoint) {
    EXPECT_EQ(ZarnV2Format::cast(12.3456), "12.34");
    EXPECT_EQ(ZarnV2Format::cast(0.125), "0.12");
    EXPECT_EQ(ZarnV2Format::cast(std::numeric_limits<double>::infinity()), "In");
    EXPECT_EQ(ZarnV2Format::cast(std::nan("")), "Na");
    EXPECT_EQ(ZarnV2Format::cast(3.0), "3.0");
    EXPECT_EQ(ZarnV2Format::cast(2.5), "2.5");
    EXPECT_EQ(ZarnV2Format::cast(1.0e7), "1.0E");
    EXPECT_EQ(ZarnV2Format::cast(7.135298563869992E-4), "7.13");
}

namespace {
ZarnHeader readHeader(std::vector<uint8_t> bytes) {
    ByteArrayInputStream in(std::move(bytes));
    return ZarnHeader(in);
}

// A header that is accepted yields a text of its own, so a missing exception shows up as a plain
// mismatch. Exceptions of other types pass through.
std::string failureOf(std::vector<uint8_t> bytes) {
    try {
        readHeader(std::move(bytes));
    } catch (const InvalidZarnHeaderException& e) {
        return *e.getMessage();
    }
    return "no failure";
}
}  // namespace

// Each field takes four bytes, the highest first, and is signed: four 0xFF bytes are -1, which is
// accepted because only the bitrate is checked. The bytes 1, 0 at the end give 256, which would be
// 1 if the order were reversed.
TEST(ZarnHeader, ReadsAndWritesBigEndianFields) {
    const std::vector<uint8_t> bytes = {0, 0, 0, 0x64, 0, 0, 0, 0x80};
    ZarnHeader h = readHeader(bytes);
    EXPECT_EQ(h.getFrameNumber(), 100);
    EXPECT_EQ(h.getBitrate(), 128);
    ByteArrayOutputStream out;
    ZarnHeader(100, 128).write(out);
    EXPECT_EQ(out.toByteArray(), bytes);

    h = readHeader({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0});
    EXPECT_EQ(h.getFrameNumber(), -1);
    EXPECT_EQ(h.getBitrate(), 256);
}

TEST(ZarnHeader, LeavesTheStreamAtTheFirstFrame) {
    ByteArrayInputStream in({0, 0, 0, 1, 0, 0, 0, 64, 0xAB});
    ZarnHeader h(in);
    EXPECT_EQ(in.read(), 0xAB);
}

// An empty stream leaves both fields at 0 and so fails on the bitrate, not on its length. The
// exception is also an IOException, so a handler for read errors catches it as well.
TEST(ZarnHeader, RejectsBitratesOutsideTheNine) {
    EXPECT_EQ(failureOf({0, 0, 0, 1, 0, 0, 0, 0}), "Invalid bitrate detected: 0");
    EXPECT_EQ(failureOf({0, 0, 0, 1, 0, 0, 0, 0x65}), "Invalid bitrate detected: 101");
    EXPECT_EQ(failureOf({}), "Invalid bitrate detected: 0");
    for (const frame::Bitrate& b : frame::kBitrates) EXPECT_TRUE(ZarnHeader::isValidBitrate(b.kbps));
    for (int b : {63, 65, 100, 319, 513, -64}) EXPECT_FALSE(ZarnHeader::isValidBitrate(b)) << b;
    EXPECT_THROW(throw InvalidZarnHeaderException("x"), IOException);
}

// The second read gets no bytes, so 00 00 00 40 is decoded twice; 64 happens to be a valid bitrate
// and the short header is accepted.
TEST(ZarnHeader, ShortStreamKeepsTheBufferForTheSecondField) {
    const ZarnHeader h = readHeader({0, 0, 0, 0x40});
    EXPECT_EQ(h.getFrameNumber(), 64);
    EXPECT_EQ(h.getBitrate(), 64);
}
