/*
 * These tests write small wave files into a temporary folder and read them back to compare sizes,
 * header fields and data. The writer gets a file and the data length to expect, takes the data in
 * pieces, and leaves the header with the sizes really held once it is closed. The tests therefore
 * close the writer, or let it go out of scope, before they check the finished bytes. Data starts
 * at byte 46, after 12 bytes of RIFF header, 26 of format chunk and 8 of data chunk header.
 */
#include "jobs/WavWriter.h"

#include "platform/File.h"
#include "platform/Throwable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// Byte i is 13 * i + 1 modulo 256, so the data starts 1, 14, 27, 40. As 13 is odd, no value
// repeats within 256 bytes, and a piece shifted by a few bytes fails the comparison.
std::vector<uint8_t> pattern(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 13 + 1);
    return v;
}

}  // namespace

TEST(WavWriter, HeaderOfOneFrame) {
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 0xE6, 0x0E, 0, 0,  // 3814
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        18, 0, 0, 0,                           // format chunk of 18 bytes
        1, 0, 2, 0,                            // PCM, 2 channels
        0x44, 0xAC, 0, 0,                      // 44100
        0x10, 0xB1, 2, 0,                      // 176400
        4, 0, 16, 0, 0, 0,                     // 4-byte frames, 16 bits, no extension
        'd', 'a', 't', 'a', 0xC0, 0x0E, 0, 0,  // 3776
    };
    // The RIFF size leaves out its own first 8 bytes, so it is 46 - 8 + 3776 = 3814.
    const auto h = WavWriter::header(3776);
    EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.end()), expected);
}

TEST(WavWriter, HeaderGoesOutWithTheFirstData) {
    TempDir dir;
    const std::string path = dir.file("out.wav");
    const auto data = pattern(3776);
    {
        WavWriter w(File(path), 2 * 3776);
        EXPECT_EQ(readBytes(path).size(), 0u);  // opened, nothing written yet
        w.write(data.data(), 3776);
        w.write(data.data(), 3776);
        w.close();
        w.close();  // a second close does nothing
    }
    const auto bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 46u + 2 * 3776);
    const auto h = WavWriter::header(2 * 3776);
    EXPECT_TRUE(std::equal(h.begin(), h.end(), bytes.begin()));  // complete: the declared sizes stay
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 46));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 46 + 3776));
}

TEST(WavWriter, NoDataLeavesAnEmptyFile) {
    TempDir dir;
    // A declared length alone, whether zero, positive or negative, must not bring out a header.
    for (const int64_t declared : {int64_t{0}, int64_t{3776}, int64_t{-3776 * 5}}) {
        const std::string path = dir.file("empty.wav");
        WavWriter(File(path), declared).close();
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(readBytes(path).size(), 0u) << declared;
    }
}

TEST(WavWriter, ShortFileGetsTheSizesItHolds) {
    TempDir dir;
    const std::string path = dir.file("short.wav");
    const auto data = pattern(3776);
    {
        // 100 blocks are declared but 2 arrive, so the header that went out with the first block
        // has to be corrected on closing.
        WavWriter w(File(path), 100 * 3776);
        w.write(data.data(), 3776);
        w.write(data.data(), 3776);
    }  // closed by the destructor too
    const auto bytes = readBytes(path);
    ASSERT_EQ(bytes.size(), 46u + 2 * 3776);
    EXPECT_EQ(le32(bytes, 4), 2u * 3776 + 38);
    EXPECT_EQ(le32(bytes, 42), 2u * 3776);
}

TEST(WavWriter, OddDataIsPaddedAndOverlongWritesAreCut) {
    TempDir dir;
    const auto data = pattern(11);
    {
        const std::string path = dir.file("odd.wav");
        WavWriter w(File(path), 10);
        w.write(data.data(), 7);
        w.close();
        const auto bytes = readBytes(path);
        ASSERT_EQ(bytes.size(), 46u + 8);
        EXPECT_EQ(bytes.back(), 0);
        // The data chunk keeps its true length of 7; the RIFF size is 38 + 7 + 1 = 46.
        EXPECT_EQ(le32(bytes, 42), 7u);
        EXPECT_EQ(le32(bytes, 4), 46u);  // the RIFF chunk counts the pad byte
    }
    {
        const std::string path = dir.file("cut.wav");
        WavWriter w(File(path), 10);
        w.write(data.data(), 6);
        w.write(data.data(), 6);  // only 4 still fit
        w.write(data.data(), 6);  // nothing fits
        EXPECT_EQ(w.getDataWritten(), 10);
        w.close();
        const auto bytes = readBytes(path);
        ASSERT_EQ(bytes.size(), 56u);
        EXPECT_EQ(le32(bytes, 42), 10u);
        EXPECT_EQ(bytes[52], data[0]);
        EXPECT_EQ(bytes[55], data[3]);
    }
}

TEST(WavWriter, FourGigabyteLimit) {
    TempDir dir;
    const std::string path = dir.file("big.wav");
    EXPECT_NO_THROW(WavWriter(File(path), int64_t{3776} * 1137438));  // 4294965934 bytes in all
    // Removed so that the check after the refusal can tell whether the second writer created the
    // file again.
    std::filesystem::remove(path);
    try {
        // One more block of 3776 makes 4294969710 bytes, above the 4294967295 that a 32-bit size
        // can hold.
        WavWriter(File(path), int64_t{3776} * 1137439);
        FAIL() << "no refusal";
    } catch (const IOException& e) {
        EXPECT_EQ(e.getMessage(), "Wave files cannot be larger than 4GB.");
    }
    EXPECT_FALSE(std::filesystem::exists(path));  // refused before the file is opened
    EXPECT_THROW(WavWriter(File(dir.file("no/such/dir.wav")), 0), FileNotFoundException);
}

TEST(WavWriter, WritesOnlyWhileOpen) {
    TempDir dir;
    WavWriter w(File(dir.file("closed.wav")), 100);
    w.close();
    const uint8_t b[2] = {1, 2};
    EXPECT_THROW(w.write(b, 2), IOException);
}
