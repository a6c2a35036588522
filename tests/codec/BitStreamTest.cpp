/*
 * Pins down the bit order and the frame limits that BitWriter and BitReader share, first on bytes
 * worked out by hand and then with random fields sent through both. A frame has a size in bytes
 * fixed at construction: the writer fills it with fields and pads it on close, the reader takes
 * fields out of it and skips the rest of it on close. Nothing in the stream marks where a field
 * ends, so a reader has to ask for the same widths in the same order as they were written.
 */
#include "CodecTestSupport.h"

#include "codec/BitReader.h"
#include "codec/BitWriter.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <random>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// The bytes are fetched after close, which is what completes the frame to size bytes.
std::vector<uint8_t> written(int size, const std::function<void(BitWriter&)>& f) {
    ByteArrayOutputStream out;
    BitWriter w(out, size);
    f(w);
    w.close();
    return out.toByteArray();
}

}  // namespace

TEST(BitWriter, FieldsGoLeastSignificantBitFirstFromTheTopOfEachByte) {
    // 6 is 110 in binary, so its bits leave as 0, 1, 1 and fill the byte from the top: 01100000 is
    // 0x60.
    EXPECT_EQ(written(1, [](BitWriter& w) { w.writeInteger(6, 3); }), std::vector<uint8_t>{0x60});
    // Two's complement bits of a negative value; writeBit(int) writes 1 only for 1.
    EXPECT_EQ(written(1, [](BitWriter& w) {
                  w.writeInteger(-1, 5);
                  w.writeBit(2);
                  w.writeBit(1);
                  w.writeBit(false);
              }),
              std::vector<uint8_t>{0xFA});
    // 0xA5 reads the same in both directions and stays as it is; 0x0F sends its four ones first
    // and becomes 0xF0.
    EXPECT_EQ(written(2, [](BitWriter& w) {
                  w.writeInteger(0xA5, 8);
                  w.writeInteger(0x0F, 8);
              }),
              (std::vector<uint8_t>{0xA5, 0xF0}));
}

TEST(BitWriter, CloseHandsOnThePartialByteAndPadsWithZeros) {
    EXPECT_EQ(written(3, [](BitWriter& w) { w.writeInteger(0x1F, 5); }), (std::vector<uint8_t>{0xF8, 0, 0}));
    EXPECT_EQ(written(2, [](BitWriter& w) { w.writeInteger(0xFFFF, 16); }), (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_EQ(written(4, [](BitWriter&) {}), (std::vector<uint8_t>{0, 0, 0, 0}));
    // Longer than the writer's own buffer: still exactly size bytes.
    const std::vector<uint8_t> big = written(5000, [](BitWriter& w) {
        for (int i = 0; i < 4000; ++i) w.writeInteger(0xFF, 8);
    });
    ASSERT_EQ(big.size(), 5000u);
    EXPECT_EQ(big[3999], 0xFF);
    EXPECT_EQ(big[4000], 0);
}

TEST(BitWriter, CountsBitsAndRefusesFieldsOrFramesItCannotHold) {
    ByteArrayOutputStream out;
    BitWriter w(out, 2);
    w.writeInteger(0x1FFF, 13);
    EXPECT_EQ(w.getSizeInBits(), 13);
    // A width of zero or less writes nothing, whatever the value, so the count stays at 13.
    w.writeInteger(123, 0);
    w.writeInteger(123, -4);
    EXPECT_EQ(w.getSizeInBits(), 13);
    EXPECT_THROW(w.writeInteger(1, 32), IndexOutOfBoundsException);
    EXPECT_THROW(w.writeInteger(0, 4), IndexOutOfBoundsException);  // 17 bits in a 2-byte frame
    // A refused field leaves neither bits nor count behind: three more ones still fit, 13 + 3 =
    // 16, and close gives two full bytes.
    EXPECT_EQ(w.getSizeInBits(), 13);
    w.writeInteger(7, 3);
    w.close();
    EXPECT_EQ(out.toByteArray(), (std::vector<uint8_t>{0xFF, 0xFF}));
}

TEST(BitWriter, HandsTheFrameOnInOneWrite) {
    CountingOutputStream out;
    BitWriter w(out, 3);
    w.writeInteger(0xA5, 8);
    w.close();
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0xA5, 0, 0}));
    EXPECT_EQ(out.writes, 1);
}

TEST(BitReader, DeliversBitsAndFieldsInTheWritersOrder) {
    ByteArrayInputStream in({0xA5, 0x0F});
    BitReader r(in, 2);
    std::vector<int> bits;
    for (int i = 0; i < 8; ++i) bits.push_back(r.readBit());
    EXPECT_EQ(bits, (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 1}));

    ByteArrayInputStream again({0xA5, 0x0F});
    BitReader f(again, 2);
    // The position is already 8 before the first field and moves on by the bits read: 8 + 4 + 8 +
    // 0 = 20.
    EXPECT_EQ(f.getPos(), 8);
    EXPECT_EQ(f.readInteger(4), 5);
    // Crosses the byte border: 0, 1, 0, 1 from 0xA5 and four zeros from 0x0F, least significant
    // first, make 2 + 8 = 10.
    EXPECT_EQ(f.readInteger(8), 10);
    EXPECT_EQ(f.readInteger(0), 0);
    EXPECT_EQ(f.getPos(), 20);
}

TEST(BitReader, FailsOnTheBitAfterTheFrame) {
    // The stream holds a third byte, so it is the frame size of 2 that stops the reader, not the
    // end of the input.
    ByteArrayInputStream in({0xFF, 0xFF, 0xFF});
    BitReader r(in, 2);
    EXPECT_EQ(r.readInteger(16), 0xFFFF);
    EXPECT_THROW(r.readBit(), IndexOutOfBoundsException);
    ByteArrayInputStream in2({0xFF, 0xFF});
    BitReader r2(in2, 2);
    r2.readInteger(10);
    EXPECT_THROW(r2.readInteger(7), IndexOutOfBoundsException);
}

TEST(BitReader, ReadsZerosPastTheEndOfTheStream) {
    ByteArrayInputStream empty({});
    BitReader r(empty, 3);
    EXPECT_EQ(r.readInteger(24), 0);
    ByteArrayInputStream shortFrame({0x80});
    BitReader s(shortFrame, 3);
    // One bit and 7 zeros come from the byte 0x80, the other 16 zeros from beyond the end of the
    // stream.
    EXPECT_EQ(s.readBit(), 1);
    EXPECT_EQ(s.readInteger(23), 0);
}

TEST(BitReader, TakesOneByteAtOnceAndTheRestOfTheFrameByClose) {
    std::vector<uint8_t> bytes(25);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    TrickleInputStream in(bytes);
    BitReader r(in, 10);
    EXPECT_EQ(in.position(), 1u);
    r.readInteger(20);
    // 20 bits need only 3 bytes; close has to fetch the remaining ones, although the stream gives
    // one byte per call.
    r.close();
    EXPECT_EQ(in.position(), 10u);
    EXPECT_EQ(in.read(), 10);

    // Closed without reading: the frame is still skipped to its end.
    TrickleInputStream in2(bytes);
    BitReader untouched(in2, 7);
    untouched.close();
    EXPECT_EQ(in2.read(), 7);
}

TEST(BitStream, RandomFieldsComeBackAsWritten) {
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<int, int>> fields;
        int total = 0;
        std::uniform_int_distribution<int> width(1, 31);
        while (total < 2000) {
            const int bits = width(rng);
            // At most 31 bits keep the value non-negative, so it compares equal to what
            // readInteger returns.
            const int value = static_cast<int>(rng() & ((1u << bits) - 1));
            fields.emplace_back(value, bits);
            total += bits;
        }
        // Rounds up to whole bytes and adds 0 to 2 spare ones, so that exact and padded frames
        // both occur.
        const int size = (total + 7) / 8 + round % 3;
        ByteArrayOutputStream out;
        BitWriter w(out, size);
        for (const auto& [v, b] : fields) w.writeInteger(v, b);
        w.close();
        ASSERT_EQ(out.size(), static_cast<size_t>(size));
        ByteArrayInputStream in(out.toByteArray());
        BitReader r(in, size);
        for (const auto& [v, b] : fields) ASSERT_EQ(r.readInteger(b), v);
        // What is left is padding, at most 7 + 16 = 23 bits, and has to read as zero.
        EXPECT_EQ(r.readInteger(size * 8 - total), 0);
    }
}
