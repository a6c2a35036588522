#include "jobs/PelmarSampleCounts.h"

#include "input/MP3Object.h"
#include "support/TempDir.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

using namespace zarnv2;
using namespace zarnv2::test;

// Memory that runs out on cue: the allocation `failAfter` from now, on the
// thread that sets it, throws std::bad_alloc (-1: none). Replaces the global
// allocation functions of this test program.
namespace {
thread_local int failAfter = -1;
}  // namespace

void* operator new(std::size_t n) {
    if (failAfter >= 0 && failAfter-- == 0) throw std::bad_alloc();
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class SampleCounts : public ::testing::Test {
protected:
    std::string wav(const std::string& name, int channels, int rate, int bits, size_t dataBytes) {
        writeBytes(dir.file(name), wavBytes(channels, rate, bits, std::vector<uint8_t>(dataBytes, 0x11)));
        return dir.file(name);
    }

    // An MP3 file the probe reads without a VBR tag: one frame header (MPEG-1
    // layer III, 44100 Hz, stereo) and zeros, so that its play time is its
    // audio bytes over the bitrate's bytes per millisecond.
    std::string mp3(const std::string& name, uint8_t bitrateIndex, size_t audioBytes) {
        std::vector<uint8_t> bytes(audioBytes + 8, 0);
        bytes[0] = 0xFF;
        bytes[1] = 0xFB;
        bytes[2] = static_cast<uint8_t>(bitrateIndex << 4);
        writeBytes(dir.file(name), bytes);
        return dir.file(name);
    }

    TempDir dir;
};

}  // namespace

TEST_F(SampleCounts, WavCountIsScaledTo44100) {
    struct Case {
        int channels, rate, bits;
        size_t bytes;
        int64_t samples;
    };
    const Case cases[] = {
        {2, 44100, 16, 176400, 44100},
        {2, 22050, 16, 176400, 88200},   // factor 2
        {2, 11025, 16, 176400, 176400},  // factor 4
        {2, 8000, 16, 176400, 220500},   // factor 5 (5.51 truncated)
        {2, 48000, 16, 176400, 0},       // above 44100 Hz: factor 0
        {1, 44100, 16, 176400, 88200},
        {2, 44100, 8, 176400, 88200},    // the sample size only counts frames
        {2, 44100, 24, 176400, 29400},
        {2, 44100, 16, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string f = wav("in.wav", c.channels, c.rate, c.bits, c.bytes);
        EXPECT_EQ(PelmarSampleCounts::getSampleNumber(File(f)), c.samples)
            << c.channels << " channels, " << c.rate << " Hz, " << c.bits << " bits";
        EXPECT_EQ(PelmarSampleCounts::getByteNumber(File(f)), static_cast<int64_t>(c.bytes));
    }
}

TEST_F(SampleCounts, WavCountIs64Bit) {
    // 2^31 bytes and more: beyond what an int counts (the data is a hole in the file).
    const std::string f = dir.file("long.wav");
    writeSilentWav(f, 1, int64_t{1} << 30);  // 2 GiB of mono 16-bit data
    EXPECT_EQ(PelmarSampleCounts::getSampleNumber(File(f)), int64_t{1} << 30);
    EXPECT_EQ(PelmarSampleCounts::getByteNumber(File(f)), int64_t{1} << 31);
}

TEST_F(SampleCounts, UnreadableWavGivesMinusOne) {
    const std::string zeroChannels = wav("zero.wav", 0, 44100, 16, 176400);
    writeBytes(dir.file("text.wav"), std::vector<uint8_t>(2000, 'a'));
    for (const std::string& f : {zeroChannels, dir.file("text.wav"), dir.file("missing.wav"), dir.path()}) {
        EXPECT_EQ(PelmarSampleCounts::getSampleNumber(File(f)), -1) << f;
        EXPECT_EQ(PelmarSampleCounts::getByteNumber(File(f)), -1) << f;
    }
}

TEST_F(SampleCounts, Mp3CountFromPlayTime) {
    struct Case {
        uint8_t bitrateIndex;  // 9: 128 kbps (16 bytes a millisecond), 1: 32 kbps (4)
        size_t audioBytes;
        int64_t millis, samples;
    };
    const Case cases[] = {
        {9, 16000, 1000, 44100},
        {9, 30, 1, 44},  // 44.1 truncated
        {1, 720000, 180000, 7938000},
    };
    for (const Case& c : cases) {
        const std::string f = mp3("in.mp3", c.bitrateIndex, c.audioBytes);
        ASSERT_EQ(MP3Object(f).getPlaytimeMillis(), c.millis);
        EXPECT_EQ(PelmarSampleCounts::getMp3SampleNumber(File(f)), c.samples);
    }
}

TEST_F(SampleCounts, FailedMp3EntryGivesZero) {
    writeBytes(dir.file("text.mp3"), std::vector<uint8_t>(2000, 'a'));
    testing::internal::CaptureStdout();
    EXPECT_EQ(PelmarSampleCounts::getMp3SampleNumber(File(dir.file("text.mp3"))), 0);
    EXPECT_EQ(PelmarSampleCounts::getMp3SampleNumber(File(dir.file("missing.mp3"))), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("  Error reading MP3/dir: " + dir.file("text.mp3")), std::string::npos) << printed;
}

TEST_F(SampleCounts, LengthIsTheFileSize) {
    writeBytes(dir.file("any"), std::vector<uint8_t>(1234, 0));
    EXPECT_EQ(PelmarSampleCounts::getLength(File(dir.file("any"))), 1234);
    EXPECT_EQ(PelmarSampleCounts::getLength(File(dir.file("missing"))), 0);
}

// Running out of memory says nothing about the file: it reaches the caller
// (the encode job shows it) instead of passing for an unreadable input.
TEST_F(SampleCounts, OutOfMemoryIsNoCount) {
    const std::string w = wav("in.wav", 2, 44100, 16, 176400);
    const std::string m = mp3("in.mp3", 9, 16000);
    testing::internal::CaptureStdout();
    ASSERT_EQ(PelmarSampleCounts::getMp3SampleNumber(File(m)), 44100);  // the catalog settings load once, here
    const std::pair<std::function<int64_t()>, int64_t> counts[] = {
        {[&w] { return PelmarSampleCounts::getSampleNumber(File(w)); }, 44100},
        {[&w] { return PelmarSampleCounts::getByteNumber(File(w)); }, 176400},
        {[&m] { return PelmarSampleCounts::getMp3SampleNumber(File(m)); }, 44100},
    };
    for (const auto& [count, expected] : counts) {
        int failures = 0;
        for (int n = 0;; ++n) {  // the first allocation fails, then the second, ...
            failAfter = n;
            try {
                const int64_t got = count();
                failAfter = -1;
                EXPECT_EQ(got, expected) << "allocation " << n << " failed";
                if (got == expected) break;
            } catch (const std::bad_alloc&) {
                failAfter = -1;
                ++failures;
            }
            ASSERT_LT(n, 10000);
        }
        EXPECT_GT(failures, 0);
    }
    testing::internal::GetCapturedStdout();
}
