#include "platform/LineOutputStream.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zarnv2;

namespace {

// Keeps what is written to it and counts the calls of each kind.
class CapturingLine : public AudioOutputLine {
public:
    void open() override {}
    void start() override {}
    int write(const uint8_t* b, int off, int len) override {
        bytes.insert(bytes.end(), b + off, b + off + len);
        ++writes;
        return len;
    }
    void flush() override { ++flushes; }
    void drain() override {}
    void close() override { ++closes; }
    std::vector<uint8_t> bytes;
    int writes = 0, flushes = 0, closes = 0;
};

}  // namespace

TEST(LineOutputStream, HandsEachWriteToTheLineAsOne) {
    CapturingLine line;
    LineOutputStream out(line);
    const std::vector<uint8_t> frame(3776, 0x5A);
    out.write(frame.data(), static_cast<int>(frame.size()));
    EXPECT_EQ(line.writes, 1);
    out.write(0x1FF);  // one byte, its low 8 bits
    out.write(std::vector<uint8_t>{1, 2, 3}, 1, 2);
    EXPECT_EQ(line.writes, 3);
    ASSERT_EQ(line.bytes.size(), 3776u + 3);
    EXPECT_EQ(line.bytes[3776], 0xFF);
    EXPECT_EQ(line.bytes[3777], 2);
    EXPECT_EQ(line.bytes[3778], 3);
}

// A stream's flush and close would discard and end the line: they belong to
// whoever opened the line.
TEST(LineOutputStream, NeitherFlushesNorClosesTheLine) {
    CapturingLine line;
    LineOutputStream out(line);
    out.write(7);
    out.flush();
    out.close();
    EXPECT_EQ(line.flushes, 0);
    EXPECT_EQ(line.closes, 0);
    EXPECT_EQ(line.bytes, std::vector<uint8_t>{7});
}
