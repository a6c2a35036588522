// The encode job on input as users have it: MP3 files of every common kind
// (made by lame at build time) and WAV files at 22050 Hz, each encoded and
// decoded again and measured against what soxi reads in it.

#include "codec/ZarnV2Format.h"
#include "input/Fixtures.h"
#include "jobs/DecodeThread.h"
#include "jobs/EncodeThread.h"
#include "jobs/InputCheck.h"
#include "platform/Numbers.h"
#include "support/ExpectedEncoding.h"
#include "support/PlainDecoding.h"
#include "support/RecordingJobReport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

constexpr int N = ZarnV2Format::newSamplesPerFrame;

// Runs a job to its end; the failures it reported.
template <typename Job>
std::vector<std::string> runJob(const File& in, const File& out) {
    auto report = std::make_shared<RecordingJobReport>();
    Job::launch(report, in, out)->join();
    return report->eventsStartingWith("failed");
}

struct EncodeJobOf {
    static std::shared_ptr<EncodeThread> launch(std::shared_ptr<JobReport> r, File in, File out) {
        return EncodeThread::launch(std::move(r), std::move(in), std::move(out), 128);
    }
};

// Encodes and decodes again; the decoded stereo 44100 Hz samples.
std::vector<int16_t> roundTrip(const std::string& in, TempDir& dir, std::vector<std::string>* failures) {
    const File z(dir.file("out.zarnv2")), wav(dir.file("out.wav"));
    std::filesystem::remove(z.getPath());
    *failures = runJob<EncodeJobOf>(File(in), z);
    if (!failures->empty()) return {};
    *failures = runJob<DecodeThread>(z, wav);
    const std::vector<uint8_t> bytes = readBytes(wav.getPath());
    std::vector<int16_t> samples((bytes.size() - 46) / 2);
    std::memcpy(samples.data(), bytes.data() + 46, samples.size() * 2);
    return samples;
}

// The file's PCM as libmpg123 decodes it on its own: every frame whole, at
// its own rate and channel count.
std::vector<int16_t> plainDecode(const std::string& path, int* channels) {
    mpg123_handle* h = openPlain(path);
    long rate = 0;
    int encoding = 0;
    mpg123_getformat(h, &rate, channels, &encoding);
    mpg123_format_none(h);
    mpg123_format(h, rate, *channels, MPG123_ENC_SIGNED_16);
    std::vector<int16_t> samples;
    std::vector<int16_t> buf(8192);
    for (;;) {
        size_t done = 0;
        const int rc = mpg123_read(h, buf.data(), buf.size() * 2, &done);
        samples.insert(samples.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(done / 2));
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(h);
    mpg123_delete(h);
    return samples;
}

}  // namespace

TEST(EncodeInput, EveryLongFixtureEncodesToItsRealDuration) {
    // Within 2 frames of what soxi reads: the count's own rounding and the
    // MP3's tag frame, delay and padding. Rates the encoder does not take are
    // refused instead.
    TempDir dir;
    int encoded = 0;
    for (const std::string& name : allFixtures()) {
        const double seconds = realSeconds(name);
        if (seconds < 10.0) continue;
        std::vector<std::string> failures;
        const std::vector<int16_t> decoded = roundTrip(fixture(name), dir, &failures);
        const std::optional<AudioFormat> format = InputCheck::formatOf(File(fixture(name)));
        ASSERT_TRUE(format.has_value()) << name;
        if (InputCheck::refusal(File(fixture(name)), *format)) {
            ASSERT_EQ(failures.size(), 1u) << name;
            EXPECT_NE(failures[0].find("Cannot encode " + fixture(name)), std::string::npos) << failures[0];
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.zarnv2"))) << name;
            continue;
        }
        ASSERT_TRUE(failures.empty()) << name << ": " << failures[0];
        ++encoded;
        const double decodedSamples = static_cast<double>(decoded.size()) / 2;
        EXPECT_NEAR(decodedSamples, seconds * 44100, 2 * N) << name;
    }
    EXPECT_GE(encoded, 14);
}

TEST(EncodeInput, TagCountsThatLieGiveTheFilesOwnLength) {
    TempDir dir;
    std::vector<std::string> failures;
    const std::vector<int16_t> decoded = roundTrip(fixture("tagcount_200000_44100_tiny"), dir, &failures);
    ASSERT_TRUE(failures.empty()) << failures[0];
    // 0.24 s of audio, not the 5224 s that 200,000 frames would hold.
    EXPECT_NEAR(static_cast<double>(decoded.size()) / 2, realSeconds("tagcount_200000_44100_tiny") * 44100, 2 * N);
}

TEST(EncodeInput, ConstantBitrateMp3GivesWhatItsPlainDecodeAndSizeGive) {
    // The same bytes as ever: the frame count from the file size and the
    // bitrate, the PCM as libmpg123 decodes it (each sample frame twice at
    // 22050 Hz), zeros after its end.
    struct Case {
        const char* name;
        int kbps;
        bool id3v1;
    };
    const Case cases[] = {{"cbr_info_44100_stereo", 128, false}, {"cbr_notag_44100_stereo", 128, false},
                          {"cbr_notag_44100_mono", 64, false},   {"id3v1_44100_stereo", 128, true},
                          {"cbr_info_22050_stereo", 64, false},  {"cbr_info_22050_mono", 32, false}};
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = fixture(c.name);
        const int64_t audioBytes = static_cast<int64_t>(std::filesystem::file_size(path)) - 8 - (c.id3v1 ? 128 : 0);
        const int64_t millis = audioBytes / (c.kbps / 8);
        const int frames = ZarnV2Format::frameCount(toLong(static_cast<double>(millis) * 44.1));
        int channels = 0;
        std::vector<int16_t> pcm = plainDecode(path, &channels);
        if (std::string(c.name).find("22050") != std::string::npos) pcm = doubled(pcm, channels);

        const File out(dir.file("out.zarnv2"));
        const std::vector<std::string> failures = runJob<EncodeJobOf>(File(path), out);
        ASSERT_TRUE(failures.empty()) << c.name << ": " << failures[0];
        EXPECT_TRUE(readBytes(out.getPath()) == expectedFile(pcm, channels, 128, frames)) << c.name;
    }
}

TEST(EncodeInput, Wav22050SoundsAsTheSameAudioAt44100) {
    // The same tones made by sox at both rates: the same length, and the same
    // sound but for what repeating each sample frame adds above 11 kHz.
    TempDir dir;
    std::vector<std::string> failures;
    const std::vector<int16_t> low = roundTrip(fixtureFile("wav_22050_16bit_stereo.wav"), dir, &failures);
    ASSERT_TRUE(failures.empty()) << failures[0];
    const std::vector<int16_t> full = roundTrip(fixtureFile("wav_44100_16bit_stereo.wav"), dir, &failures);
    ASSERT_TRUE(failures.empty()) << failures[0];
    ASSERT_EQ(low.size(), full.size());
    double difference = 0, power = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        difference += std::pow(static_cast<double>(low[i]) - full[i], 2);
        power += std::pow(static_cast<double>(full[i]), 2);
    }
    EXPECT_LT(std::sqrt(difference / power), 0.1);  // 0.05 here
}
