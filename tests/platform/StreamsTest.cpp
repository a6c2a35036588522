/*
 * Checks the stream and file classes on real files in the temporary directory and on arrays in
 * memory. The disk tests write through one stream, let it go at the end of a block, then read the
 * same path back and remove it, so each needs a file name of its own.
 */
#include "platform/File.h"
#include "platform/FileStreams.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zarnv2;

namespace {
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("zarnv2_streams_" + name)).string();
}
}  // namespace

TEST(Streams, FileRoundTripAndEndOfStream) {
    const std::string path = tempPath("rt.bin");
    {
        FileOutputStream out(path);
        out.write(1);
        const uint8_t more[3] = {2, 3, 255};
        out.write(more, 3);
        out.close();
    }
    FileInputStream in(path);
    EXPECT_EQ(in.available(), 4);
    EXPECT_EQ(in.read(), 1);
    uint8_t buf[8] = {};
    EXPECT_EQ(in.read(buf, 8), 3);
    EXPECT_EQ(buf[2], 255);
    EXPECT_EQ(in.read(buf, 8), -1);
    EXPECT_EQ(in.read(), -1);
    // A request for no bytes gives 0 even at the end of the stream, where a request for some gives
    // -1.
    EXPECT_EQ(in.read(buf, 0), 0);
    std::filesystem::remove(path);
}

TEST(Streams, MissingFileIsFileNotFound) {
    EXPECT_THROW(FileInputStream("/nonexistent/dir/x"), FileNotFoundException);
    EXPECT_THROW(FileOutputStream("/nonexistent/dir/x"), FileNotFoundException);
    EXPECT_THROW(FileInputStream(std::filesystem::temp_directory_path().string()), FileNotFoundException);
}

TEST(Streams, ArrayReadChecksBounds) {
    ByteArrayInputStream in({1, 2, 3});
    std::vector<uint8_t> b(2);
    EXPECT_THROW(in.read(b, 1, 2), IndexOutOfBoundsException);
    EXPECT_EQ(in.read(b, 0, 2), 2);
}

TEST(Streams, BufferedMarkAndReset) {
    std::vector<uint8_t> data(20000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    ByteArrayInputStream raw(data);
    BufferedInputStream in(raw, 16);
    EXPECT_EQ(in.read(), data[0]);
    // The limit of 100 is well above the buffer's 16 bytes, so the 50 bytes read next must stay
    // within reach of reset although they overflow the buffer.
    in.mark(100);
    uint8_t buf[50];
    EXPECT_EQ(in.read(buf, 50), 50);
    in.reset();
    EXPECT_EQ(in.read(), data[1]);
    int64_t skipped = 0;
    while (skipped < 1000) {
        // A skip may pass over fewer bytes than asked, so the parts are added up; a part of 0
        // would keep the loop going for ever.
        const int64_t s = in.skip(1000 - skipped);
        ASSERT_GT(s, 0);
        skipped += s;
    }
    std::vector<uint8_t> rest(30000);
    // One byte before the mark, one after the reset and 1000 skipped make 1002, so 18998 of the
    // 20000 bytes are left.
    EXPECT_EQ(in.read(rest), static_cast<int>(data.size()) - 1002);
    EXPECT_EQ(rest[0], data[1002]);
}

TEST(Streams, RandomAccessFileRewritesInPlace) {
    const std::string path = tempPath("raf.bin");
    {
        FileOutputStream out(path);
        const uint8_t bytes[6] = {0, 1, 2, 3, 4, 5};
        out.write(bytes, 6);
    }
    RandomAccessFile raf(path, "rw");
    EXPECT_EQ(raf.length(), 6);
    raf.seek(2);
    raf.write(9);
    // The file holds 0, 1, 9, 3, 4, 5 here; the cut to 4 bytes drops the last two, so the read of
    // 8 comes back short.
    raf.setLength(4);
    raf.seek(0);
    uint8_t got[8] = {};
    EXPECT_EQ(raf.read(got, 8), 4);
    EXPECT_EQ(got[2], 9);
    raf.close();
    std::filesystem::remove(path);
}

TEST(FileTest, NameParentAndListing) {
    File f("/music/a/Song.WAV");
    EXPECT_EQ(f.getName(), "Song.WAV");
    EXPECT_EQ(f.getParent(), "/music/a");
    EXPECT_EQ(File("Song").getParent(), std::nullopt);
    EXPECT_EQ(File("/x").getParent(), "/");
    EXPECT_FALSE(f.exists());
    EXPECT_EQ(f.length(), 0);
    const File dir(std::filesystem::temp_directory_path().string());
    EXPECT_TRUE(dir.isDirectory());
    EXPECT_TRUE(dir.listFiles().has_value());
    EXPECT_FALSE(f.listFiles().has_value());
}

namespace {
// Delivers nothing for every request, as a PCM stream does when asked for less than one sample frame.
struct NothingStream : InputStream {
    int read() override { return -1; }
    int read(uint8_t*, int) override { return 0; }
};
}  // namespace

TEST(Streams, ReadFullyEndsWhenTheStreamDeliversNothing) {
    NothingStream in;
    uint8_t buf[3];
    // A result of 0 has to end the reading as -1 does, or this call would never return.
    EXPECT_EQ(readFully(in, buf, 3), 0);
    ByteArrayInputStream some({1, 2});
    EXPECT_EQ(readFully(some, buf, 3), 2);
}
