/*
 * Checks the text shown for a file in a list: its name, then either play time and bitrate from the
 * header or a note that the file is invalid. Headers are written into a temporary folder, and the
 * text is asked for through toString, which goes back to the disk at each call and reports a bad
 * or missing file in words instead of throwing.
 */
#include "codec/ZarnFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace zarnv2;
using namespace zarnv2::test;

// Play time is frames * 944 / 44100 in whole seconds: 9580 frames are 205.07 s, shown as 3'25, and
// 47 is the first count to reach a full second.
TEST(ZarnFile, EntryTextFromTheHeader) {
    TempDir dir;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {"song.zarnv2", zarnHeaderBytes(9580, 128), "song.zarnv2 (3'25 128kbps)"},
        {"empty.zarnv2", zarnHeaderBytes(0, 64), "empty.zarnv2 (0'00 64kbps)"},
        {"ten.zarnv2", zarnHeaderBytes(28032, 512), "ten.zarnv2 (10'00 512kbps)"},
        // a damaged count is shown as it is: -1 frames are 0'00 (and -1 units)
        {"negative.zarnv2", zarnHeaderBytes(-1, 256), "negative.zarnv2 (0'00 256kbps)"},
        // 4 bytes: the bitrate read keeps the frame-count bytes, 64 frames at 64 kbps
        {"short.zarnv2", {0, 0, 0, 0x40}, "short.zarnv2 (0'01 64kbps)"},
        {"bad.zarnv2", zarnHeaderBytes(100, 100), "bad.zarnv2 (invalid file)"},
        {"nothing.zarnv2", {}, "nothing.zarnv2 (invalid file)"},
        // the extension is not looked at
        {"tune.wav", zarnHeaderBytes(47, 96), "tune.wav (0'01 96kbps)"},
    };
    for (const auto& c : cases) {
        writeBytes(dir.file(c.name), c.bytes);
        EXPECT_EQ(ZarnFile(File(dir.file(c.name))).toString(), c.text) << c.name;
    }
}

TEST(ZarnFile, UnreadablePathsAreInvalidFiles) {
    TempDir dir;
    EXPECT_EQ(ZarnFile(File(dir.file("x.zarnv2"))).toString(), "x.zarnv2 (invalid file)");
    std::filesystem::create_directory(dir.file("folder.zarnv2"));
    EXPECT_EQ(ZarnFile(File(dir.file("folder.zarnv2"))).toString(), "folder.zarnv2 (invalid file)");
}

TEST(ZarnFile, ReadsAgainAtEveryCallAndLeavesNoFileOpen) {
    TempDir dir;
    const std::string path = dir.file("a.zarnv2");
    // Braces are needed here: with parentheses the line would declare a function taking a File
    // named path.
    const ZarnFile entry{File(path)};
    const size_t before = openFileCount();
    EXPECT_EQ(entry.toString(), "a.zarnv2 (invalid file)");
    writeBytes(path, zarnHeaderBytes(2803, 192));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(entry.toString(), "a.zarnv2 (1'00 192kbps)");
    writeBytes(path, zarnHeaderBytes(1, 65));
    EXPECT_EQ(entry.toString(), "a.zarnv2 (invalid file)");
    // Both outcomes were exercised above, so a stream left open by either the valid or the
    // rejected read would raise this count.
    EXPECT_EQ(openFileCount(), before);
}

// The split is at the last separator, which stays with the directory, so directory plus name gives
// the path back.
TEST(ZarnFile, NameAndDirectory) {
    const struct {
        const char* path;
        const char* name;
        const char* directory;
    } cases[] = {
        {"/music/song.zarnv2", "song.zarnv2", "/music/"},
        {"/a/b.c/d.zarnv2", "d.zarnv2", "/a/b.c/"},
        {"song.zarnv2", "song.zarnv2", ""},  // no separator: the whole path is the name
        {"/", "", "/"},                      // ends with the separator: no name
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const ZarnFile f{File(c.path)};
        EXPECT_EQ(f.getDirectory(), c.directory) << c.path;
        EXPECT_EQ(f.toString(), std::string(c.name) + " (invalid file)") << c.path;
    }
}
