// The six lines of the settings file as a value, without a window.

#include "jobs/Settings.h"
#include "platform/Throwable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace zarnv2;

namespace {

// The settings of a text, its lines taken as the file's reader takes them.
Settings parseText(const std::string& text, std::vector<int>* asked = nullptr) {
    // getline drops the line feeds, and a final one adds no empty line: "a\nb\n" gives two lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return Settings::parse([&](int n) {
        // Noted before the range check, so a request for a line that is not there is recorded too.
        if (asked != nullptr) asked->push_back(n);
        if (n > static_cast<int>(lines.size())) throw IOException("no line " + std::to_string(n));
        // Lines are numbered from 1, the vector from 0.
        return lines[static_cast<size_t>(n - 1)];
    });
}

std::string lines(const std::string& root, const std::string& bitrate1, const std::string& playlist) {
    return root + "\n" + bitrate1 + "\nBitrate2=384\nRepeatMode=2\nCurrentIndex=-7\n" + playlist + "\n";
}

}  // namespace

TEST(SettingsFile, FormatsTheSixLines) {
    Settings s;
    s.defaultDirectory = "/music/";
    s.bitrate1 = 128;
    s.bitrate2 = 192;
    s.repeatMode = 1;
    s.currentIndex = 0;
    s.playlist = std::vector<std::string>{"/music/a.zarnv2", "/music/b.zarnv2"};
    // A ";" ends each playlist entry, the last one included.
    EXPECT_EQ(s.format(), "DefaultDirectory=/music/\nBitrate1=128\nBitrate2=192\nRepeatMode=1\nCurrentIndex=0\n"
                          "Playlist=/music/a.zarnv2;/music/b.zarnv2;\n");
    // An unset directory is written as the word null and an unset bitrate or playlist as nothing,
    // while the two plain numbers start at 0.
    EXPECT_EQ(Settings().format(), "DefaultDirectory=null\nBitrate1=\nBitrate2=\nRepeatMode=0\nCurrentIndex=0\nPlaylist=\n");
}

TEST(SettingsFile, ReadsWhatItWrites) {
    Settings s;
    // An empty directory must come back as empty, not as unset.
    s.defaultDirectory = "";
    s.bitrate1 = 64;
    s.bitrate2 = 512;
    // Neither number is held to a range: a negative mode and the largest 32-bit int both survive.
    s.repeatMode = -3;
    s.currentIndex = 2147483647;
    // Written as "Playlist=;/a b.zarnv2;/c=d.zarnv2;": the empty entry is kept by its own ";", and
    // the "=" inside a path does not cut it.
    s.playlist = std::vector<std::string>{"", "/a b.zarnv2", "/c=d.zarnv2"};
    const Settings r = parseText(s.format());
    EXPECT_EQ(r.defaultDirectory, s.defaultDirectory);
    EXPECT_EQ(r.bitrate1, s.bitrate1);
    EXPECT_EQ(r.bitrate2, s.bitrate2);
    EXPECT_EQ(r.repeatMode, s.repeatMode);
    EXPECT_EQ(r.currentIndex, s.currentIndex);
    EXPECT_EQ(r.playlist, s.playlist);
}

// The value starts after the first "=", whatever the key is called, and a line without "=" is all
// value. Bitrate 1064 reads as 64 and 100 as unset. An empty playlist value is unset, but "x"
// gives a list with no entries. In these rows a single character left at the end (x, the last ";",
// y) adds no entry.
TEST(SettingsFile, ReadingRules) {
    struct Case {
        std::string root, bitrate1, playlist;
        std::optional<std::string> directory;
        std::optional<int> kbps;
        std::optional<std::vector<std::string>> entries;
    } cases[] = {
        {"DefaultDirectory=null", "Bitrate1=1064", "Playlist=x", std::nullopt, 64, std::vector<std::string>{}},
        {"DefaultDirectory=", "Bitrate1=100", "Playlist=", "", std::nullopt, std::nullopt},
        {"Root=/a=b/", "Bitrate1=128", "Playlist=;/a.zarnv2;;", "/a=b/", 128, std::vector<std::string>{"", "/a.zarnv2"}},
        {"/no/key/", "512", "Playlist=/x;y", "/no/key/", 512, std::vector<std::string>{"/x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root + " " + c.bitrate1 + " " + c.playlist);
        const Settings s = parseText(lines(c.root, c.bitrate1, c.playlist));
        EXPECT_EQ(s.defaultDirectory, c.directory);
        EXPECT_EQ(s.bitrate1, c.kbps);
        EXPECT_EQ(s.bitrate2, 384);
        EXPECT_EQ(s.repeatMode, 2);
        EXPECT_EQ(s.currentIndex, -7);
        EXPECT_EQ(s.playlist, c.entries);
    }
}

// Each line is taken before the next is asked for: the first bad line fails.
TEST(SettingsFile, TheFirstBadLineFails) {
    std::vector<int> asked;
    EXPECT_THROW(parseText("a\nb\nc\nRepeatMode=one\n", &asked), NumberFormatException);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4}));
    // Five good lines, then the reader in parseText throws for the sixth.
    EXPECT_THROW(parseText("a\nb\nc\n1\n2\n"), IOException);
    try {
        // A longer rest without its ";" is an error, unlike the single characters in ReadingRules.
        parseText("a\nb\nc\n1\n2\nPlaylist=/a.zarnv2\n");
        FAIL();
    } catch (const IndexOutOfBoundsException& e) {
        EXPECT_EQ(e.getMessage(), "No \";\" after the playlist entry \"/a.zarnv2\"");
    }
}

// From the file: line ends of every kind, and the file closed after line 6.
TEST(SettingsFile, ReadsTheFileOfTheWorkingDirectory) {
    test::TempDir dir;
    // The working directory belongs to the whole process, so it is put back at the end, before the
    // temporary directory goes.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // No file is no error: the result is just empty.
    EXPECT_EQ(Settings::read(), std::nullopt);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. "\r\n" must count as one break, or the bitrates would move down a line.
    std::ofstream(Settings::FILE_NAME) << "DefaultDirectory=/m/\r\nBitrate1=96\rBitrate2=160\nRepeatMode=1\n"
                                          "CurrentIndex=3\nPlaylist=/m/a.zarnv2;\nnot read";
    const std::optional<Settings> s = Settings::read();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->defaultDirectory, "/m/");
    EXPECT_EQ(s->bitrate1, 96);
    EXPECT_EQ(s->bitrate2, 160);
    EXPECT_EQ(s->playlist, std::vector<std::string>{"/m/a.zarnv2"});
    s->write();
    // Comparing the formatted text checks all six values at once.
    EXPECT_EQ(Settings::read()->format(), s->format());
    std::ofstream(Settings::FILE_NAME, std::ios::trunc) << "DefaultDirectory=null\n";
    try {
        Settings::read();
        ADD_FAILURE();
    } catch (const IOException& e) {
        EXPECT_EQ(e.getMessage(), "ZarnV2.ini ends before line 2");
    }
    std::filesystem::current_path(before);
}

// A break inside a path would push the later settings onto the wrong lines. Only "\r" and "\n" are
// refused here; ";" and "=" pass.
TEST(SettingsFile, LineBreaksDoNotFitOnALine) {
    EXPECT_TRUE(Settings::fitsOnALine("/music/a b;c=d.zarnv2"));
    for (const char* s : {"/a\nb", "/a\rb", "\r\n"}) EXPECT_FALSE(Settings::fitsOnALine(s)) << s;
}
