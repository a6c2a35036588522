/*
 * Runs encode jobs on generated sound and compares their output files with ones computed here.
 * expectedFile builds the reference frame by frame in a single loop with the same FrameEncoder, so
 * a difference points to how the job reads, splits, orders or writes, not to the coding of a
 * frame. The fixture's job takes the current paths and report, run starts it and waits, and the
 * tests then read the file and the recorded events. Loops over several cases put in a fresh report
 * before each run, so one run's events do not mix with the next.
 */
#include "app/EncodeThread.h"

#include "app/DecodeThread.h"
#include "app/ZarnV2.h"
#include "codec/FrameEncoder.h"
#include "codec/ZarnV2Format.h"
#include "input/MP3Object.h"
#include "platform/FileStreams.h"
#include "support/OneProcessor.h"
#include "support/RecordingJobReport.h"
#include "support/TempDir.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <optional>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

constexpr int N = ZarnV2Format::newSamplesPerFrame;  // 944
constexpr int T = ZarnV2Format::tailleTransition;    // 80

int32_t be32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is shifted as unsigned, as a value of 128 or more would not fit a signed int
    // there.
    return static_cast<int32_t>((static_cast<uint32_t>(b.at(at)) << 24) | (b.at(at + 1) << 16) |
                                (b.at(at + 2) << 8) | b.at(at + 3));
}

// The file the encoder must write for these samples, worked out here block by
// block: block i covers sample frames 944i - 80 to 944i + 943, zero outside
// the input, and goes to the frame encoder as int[channels][80 | 864 | 80].
std::vector<uint8_t> expectedFile(const std::vector<int16_t>& samples, int channels, int bitrate) {
    const int64_t length = static_cast<int64_t>(samples.size()) / channels;
    // One frame more than the whole blocks in the input: 943 samples give 1, 944 give 2 and none
    // gives 1.
    const int frames = ZarnV2Format::frameCount(length);
    ByteArrayOutputStream out;
    for (const int32_t v : {frames, bitrate}) {
        // Both header numbers go out high byte first, 8 bytes before the first frame.
        for (const int shift : {24, 16, 8, 0}) out.write(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    }
    // Copies `count` sample frames from `from` on into rows that start as zeros, so what lies
    // before or after the input stays silent.
    auto part = [&](int64_t from, int count) {
        SampleBlock block(static_cast<size_t>(channels), SampleRow(static_cast<size_t>(count), 0));
        for (int c = 0; c < channels; ++c) {
            for (int k = 0; k < count; ++k) {
                const int64_t at = from + k;
                // Channels alternate in the input: in stereo, sample frame 5 has its second
                // channel at index 5 * 2 + 1 = 11.
                if (at >= 0 && at < length) block[c][k] = samples[static_cast<size_t>(at * channels + c)];
            }
        }
        return block;
    };
    for (int i = 0; i < frames; ++i) {
        const int64_t start = int64_t{N} * i;
        // The constructor itself writes the frame to `out`. Block 1 takes 864 to 943, 944 to 1807
        // and 1808 to 1887; the last 80 are also the first 80 of block 2.
        const FrameEncoder frame(i, part(start - T, T), part(start, N - T), part(start + N - T, T), bitrate, out);
    }
    return out.toByteArray();
}

class EncodeJob : public ::testing::Test {
protected:
    std::shared_ptr<EncodeThread> job(int bitrate = 128) {
        return std::make_shared<EncodeThread>(report, File(in), File(out), bitrate);
    }
    void run(const std::shared_ptr<EncodeThread>& j) {
        j->start();
        j->join();
        EXPECT_TRUE(j->isFinished());
        // The end is reported last even when the job has failed.
        EXPECT_EQ(report->events().back(), "finished");
    }
    void run(int bitrate = 128) { run(job(bitrate)); }
    std::vector<std::string> failures() const { return report->eventsStartingWith("failed"); }

    TempDir dir;
    std::string in = dir.file("in.wav");
    std::string out = dir.file("out.zarnv2");
    std::shared_ptr<RecordingJobReport> report = std::make_shared<RecordingJobReport>();
};

}  // namespace

TEST_F(EncodeJob, WavEncodesByteForByte) {
    struct Case {
        int channels;
        int64_t frames;
        int bitrate;
        int fileFrames;
    };
    // Sizes next to a block border, an empty input, mono and a last short block: 944 * 3 + 500 =
    // 3332 samples fill 3 blocks and start a fourth.
    const Case cases[] = {
        {2, 943, 128, 1}, {2, 944, 128, 2}, {2, 0, 128, 1}, {1, 944 * 3 + 500, 64, 4}, {2, 944 * 25, 512, 26},
        {2, 944 * 700, 128, 701},  // frames coded ahead in many batches, written in order
    };
    // With the job's workers, and pinned to one processor without them.
    for (const bool pinned : {false, true}) {
        std::optional<OneProcessor> one;
        if (pinned) one.emplace();
        for (const Case& c : cases) {
            const std::vector<int16_t> samples = musicLike(c.frames, c.channels);
            writeWav(in, c.channels, 44100, samples);
            report = std::make_shared<RecordingJobReport>();
            run(c.bitrate);
            const std::vector<uint8_t> bytes = readBytes(out);
            // 128 kbps takes 351 bytes a frame, so the second case gives 8 + 2 * 351 = 710.
            ASSERT_EQ(bytes.size(), 8 + static_cast<size_t>(c.fileFrames) * ZarnV2Format::nbOctets(c.bitrate))
                << c.channels << " channels, " << c.frames << " sample frames, pinned " << pinned;
            EXPECT_EQ(be32(bytes, 0), c.fileFrames);
            EXPECT_EQ(be32(bytes, 4), c.bitrate);
            EXPECT_TRUE(bytes == expectedFile(samples, c.channels, c.bitrate)) << c.frames << " sample frames, pinned " << pinned;
            EXPECT_TRUE(failures().empty());
        }
    }
}

TEST_F(EncodeJob, FrameCountFollowsTheSampleCount) {
    // Rates are not converted: 22050 Hz counts twice its frames, above 44100 Hz none.
    struct Case {
        int rate;
        int64_t frames;
        int fileFrames;
    };
    // 22050 Hz: 1888 samples count as 3776, 4 blocks and so 5 frames. 48000 Hz: none count, which
    // leaves 1. 44100 Hz: 3775 samples are one short of 4 blocks, so 4.
    for (const Case c : {Case{22050, 944 * 2, 5}, Case{48000, 944 * 4, 1}, Case{44100, 944 * 4 - 1, 4}}) {
        writeWav(in, 2, c.rate, musicLike(c.frames, 2));
        EXPECT_EQ(ZarnV2::getFrameNumber(File(in)), c.fileFrames) << c.rate;
        report = std::make_shared<RecordingJobReport>();
        run(64);
        const std::vector<uint8_t> bytes = readBytes(out);
        EXPECT_EQ(be32(bytes, 0), c.fileFrames);
        EXPECT_EQ(bytes.size(), 8 + static_cast<size_t>(c.fileFrames) * 176);
    }
    // A missing file counts as an empty one: one frame, no exception.
    EXPECT_EQ(ZarnV2::getFrameNumber(File(dir.file("missing.wav"))), 1);
    EXPECT_EQ(ZarnV2::getFrameNumber(File(dir.file("missing.mp3"))), 1);
}

TEST_F(EncodeJob, OtherSampleSizesAreReadAs16BitPairs) {
    // The sample size only counts the frames; the bytes are read as 16-bit
    // stereo, in reads of whole sample frames of the file's own size.
    for (const int bits : {8, 24}) {
        // The count follows the declared size: 5664 bytes at 8 bits and 16992 at 24 bits are both
        // 2832 sample frames, 3 blocks and so 4 frames.
        const size_t dataBytes = 944 * 3 * 2 * static_cast<size_t>(bits / 8);  // 2832 sample frames
        writeBytes(in, wavBytes(2, 44100, bits, std::vector<uint8_t>(dataBytes, 0x35)));
        report = std::make_shared<RecordingJobReport>();
        run(96);
        const std::vector<uint8_t> bytes = readBytes(out);
        EXPECT_EQ(be32(bytes, 0), 4) << bits;
        EXPECT_EQ(bytes.size(), 8u + 4 * 263) << bits;
        EXPECT_TRUE(failures().empty());
    }
}

TEST_F(EncodeJob, ReportsProgressAndSpeedInOrder) {
    writeWav(in, 2, 44100, musicLike(944 * 24, 2));  // 25 frames
    run();
    const std::vector<std::string> events = report->events();
    std::vector<std::string> expected;
    for (int i = 0; i < 25; ++i) {
        if (i % 10 == 0) expected.push_back("speed");
        // Whole percent of the frames done before this one, 4 apart here: the last is 96, and 100
        // is not reported.
        expected.push_back("progress " + std::to_string(100 * i / 25));
    }
    expected.push_back("speed");
    expected.push_back("finished");
    ASSERT_EQ(events.size(), expected.size());
    for (size_t k = 0; k < events.size(); ++k) {
        if (expected[k] == "speed") {
            // The speed just before "finished" is the average over the job; the earlier ones are
            // momentary.
            const std::string label = k + 2 == events.size() ? "speed Average encoding speed: "
                                                             : "speed Real-time encoding speed: ";
            EXPECT_EQ(events[k].rfind(label, 0), 0u) << events[k];
            EXPECT_EQ(events[k].back(), 'x');
        } else {
            EXPECT_EQ(events[k], expected[k]);
        }
    }
}

TEST_F(EncodeJob, StopIsDroppedUpTo20FramesDoneAndThenMendsTheHeader) {
    const std::vector<int16_t> samples = musicLike(944 * 99, 2);  // 100 frames: progress equals the frame index
    writeWav(in, 2, 44100, samples);
    const std::vector<uint8_t> full = expectedFile(samples, 2, 128);
    const size_t frameBytes = 351;
    struct Case {
        int stopDuring;  // the frame being encoded when "Cancel" comes
        int framesWritten;
    };
    for (const bool pinned : {false, true}) {  // with workers, and on one processor without
        std::optional<OneProcessor> one;
        if (pinned) one.emplace();
        // A stop during frame 0 or 19 is ignored and all 100 frames come out; in the later cases
        // the current frame is still written, so 20 gives 21 and 60 gives 61.
        for (const Case c : {Case{0, 100}, Case{19, 100}, Case{20, 21}, Case{60, 61}}) {
            report = std::make_shared<RecordingJobReport>();
            auto j = job();
            // Calls stop at a chosen frame, a moment that a timed call could not hit reliably. `j`
            // is taken by reference and outlives the job's run, as run joins it.
            report->onProgress = [&j, c](int percent) {
                if (percent == c.stopDuring) j->stop(0);
            };
            run(j);
            EXPECT_EQ(j->getFramesEncoded(), c.framesWritten) << "stopped during frame " << c.stopDuring << ", pinned " << pinned;
            const std::vector<uint8_t> bytes = readBytes(out);
            ASSERT_EQ(bytes.size(), 8 + c.framesWritten * frameBytes);
            EXPECT_EQ(be32(bytes, 0), c.framesWritten);  // the frames it holds, not the 100 it was meant to hold
            // Byte 4 on is the bit rate and the frames, which match the full encode up to the cut;
            // the count before it differs after a stop.
            EXPECT_TRUE(std::equal(bytes.begin() + 4, bytes.end(), full.begin() + 4));
            EXPECT_EQ(report->eventsStartingWith("speed Average encoding speed: ").size(), 1u);
            EXPECT_TRUE(failures().empty());
        }
    }
}

TEST_F(EncodeJob, StopBeforeTheStartIsDropped) {
    writeWav(in, 1, 44100, musicLike(944 * 30, 1));
    auto j = job();
    // No frame is done yet, so this counts as an early stop and the job still writes its 30 + 1
    // frames.
    j->stop(0);
    run(j);
    EXPECT_EQ(j->getFramesEncoded(), 31);
}

TEST_F(EncodeJob, FailuresBeforeTheOutputLeaveItAlone) {
    // This old content lies in the output before each run; a truncation or write by the job would
    // change it.
    const std::vector<uint8_t> old(777, 9);
    // 12 bytes are one sample frame of six 16-bit channels, so the file is well formed and only
    // its channel count is refused.
    writeBytes(dir.file("six.wav"), wavBytes(6, 44100, 16, std::vector<uint8_t>(12 * 2000, 1)));
    writeBytes(dir.file("text.mp3"), std::vector<uint8_t>(3000, 'a'));
    writeBytes(dir.file("text.wav"), std::vector<uint8_t>(3000, 'a'));
    struct Case {
        std::string input, failure;
    };
    const Case cases[] = {
        {dir.file("six.wav"), "failed UnsupportedAudioFileException Only mono and stereo input can be encoded; " +
                                  dir.file("six.wav") + " has 6 channels"},
        {dir.file("text.mp3"), "failed UnsupportedAudioFileException Sync word of MP3 header or ID3 tag not found"},
        {dir.file("text.wav"), "failed UnsupportedAudioFileException could not get audio input stream from input file"},
        {dir.file("missing.wav"), "failed FileNotFoundException"},
        {dir.file("missing.mp3"), "failed FileNotFoundException"},
    };
    for (const Case& c : cases) {
        writeBytes(out, old);
        in = c.input;
        report = std::make_shared<RecordingJobReport>();
        run();
        const std::vector<std::string> failed = failures();
        ASSERT_EQ(failed.size(), 1u) << c.input;
        EXPECT_EQ(failed[0].rfind(c.failure, 0), 0u) << failed[0];
        EXPECT_EQ(report->events().size(), 2u);  // the failure, then the end
        EXPECT_EQ(readBytes(out), old) << c.input;
    }
}

TEST_F(EncodeJob, OutputThatCannotBeCreatedIsShown) {
    writeWav(in, 2, 44100, musicLike(100, 2));
    // The input is fine and is opened first, so this reaches the step that creates the output.
    out = dir.file("no/such/folder/out.zarnv2");
    run();
    const std::vector<std::string> failed = failures();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind("failed FileNotFoundException", 0), 0u) << failed[0];
    const size_t before = openFileCount();
    run();
    EXPECT_EQ(openFileCount(), before);  // the input was closed too
}

// The failing writes need a limit on the file size, which holds for a whole
// process: the job runs in a child (which runs this test again up to the
// statement), in a folder whose name both know.
TEST(EncodeJobFailure, WriteFailureKeepsTheCompleteFramesAndDeclaresThem) {
    const std::filesystem::path dir = std::filesystem::current_path() / "encode_write_failure";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string in = dir / "in.wav", out = dir / "out.zarnv2";
    writeWav(in, 2, 44100, musicLike(944 * 300, 2));
    const int64_t limit = 8 + 5 * 351 + 100;  // five frames and a part of the sixth fit
    // The output stream buffers 64 KiB: its first write to the file fails past the limit.
    auto child = [&] {
        // By default this signal ends the process at the limit; ignored, the write returns an
        // error that the job can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &r);
        auto report = std::make_shared<RecordingJobReport>();
        EncodeThread::launch(report, File(in), File(out), 128)->join();
        const auto failed = report->eventsStartingWith("failed");
        // The parent sees nothing but the exit code, so the child's checks are packed into it.
        std::exit(failed.size() == 1 && failed[0].rfind("failed IOException", 0) == 0 ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    const std::vector<uint8_t> bytes = readBytes(out);
    // 8 + 5 * 351 + 100 = 1863 bytes: the piece of the sixth frame stays in the file, and only the
    // count leaves it out.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(limit));
    EXPECT_EQ(be32(bytes, 0), 5);
    EXPECT_EQ(be32(bytes, 4), 128);
    std::filesystem::remove_all(dir);
}

TEST_F(EncodeJob, Mp3InputEncodesAndDecodesToItsPlayTime) {
    const std::string wav = dir.file("tone.wav");
    const std::string mp3 = dir.file("tone.mp3");
    writeWav(wav, 2, 44100, musicLike(44100 * 3, 2));
    // Needs the lame program on the machine; the quotes keep a path with spaces whole.
    ASSERT_EQ(std::system(("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'").c_str()), 0);
    in = mp3;
    run();
    ASSERT_TRUE(failures().empty()) << failures()[0];
    testing::internal::CaptureStdout();
    // 44.1 samples go by in a millisecond, so 3000 ms are 132300 samples.
    const int64_t playSamples = static_cast<int64_t>(static_cast<double>(MP3Object(mp3).getPlaytimeMillis()) * 44.1);
    testing::internal::GetCapturedStdout();
    const int frames = be32(readBytes(out), 0);
    EXPECT_EQ(frames, ZarnV2Format::frameCount(playSamples));

    const std::string decoded = dir.file("decoded.wav");
    auto decodeReport = std::make_shared<RecordingJobReport>();
    DecodeThread::launch(decodeReport, File(out), File(decoded))->join();
    ASSERT_TRUE(decodeReport->eventsStartingWith("failed").empty());
    const int64_t decodedSamples = (static_cast<int64_t>(readBytes(decoded).size()) - 46) / 4;
    EXPECT_LE(std::abs(decodedSamples - playSamples), N);
}

TEST_F(EncodeJob, TwoEncodesAndADecodeAtOnceGiveWhatEachGivesAlone) {
    const std::string a = dir.file("a.wav"), b = dir.file("b.wav"), z = dir.file("z.zarnv2");
    writeWav(a, 2, 44100, musicLike(944 * 300, 2, 7));
    writeWav(b, 1, 44100, musicLike(944 * 250, 1, 8));
    // The decode job needs an input that exists before either round starts.
    EncodeThread::launch(report, File(a), File(z), 192)->join();

    auto runAll = [&](const std::string& suffix, bool together) {
        std::vector<std::shared_ptr<Thread>> jobs;
        auto add = [&](std::shared_ptr<Thread> t) {
            if (together) {
                jobs.push_back(std::move(t));
            } else {
                // Alone, each job ends before the next is made, `jobs` stays empty and the loops
                // below do nothing.
                t->start();
                t->join();
            }
        };
        const auto r = std::make_shared<RecordingJobReport>();
        add(std::make_shared<EncodeThread>(r, File(a), File(dir.file("a" + suffix)), 128));
        add(std::make_shared<EncodeThread>(r, File(b), File(dir.file("b" + suffix)), 320));
        add(std::make_shared<DecodeThread>(r, File(z), File(dir.file("z" + suffix))));
        // All are started before the first join, or they would run one after another.
        for (auto& t : jobs) t->start();
        for (auto& t : jobs) t->join();
        EXPECT_TRUE(r->eventsStartingWith("failed").empty());
        EXPECT_EQ(r->eventsStartingWith("finished").size(), 3u);
    };
    runAll(".alone", false);
    runAll(".together", true);
    for (const char* name : {"a", "b", "z"}) {
        const std::vector<uint8_t> alone = readBytes(dir.file(std::string(name) + ".alone"));
        // Two missing or empty files could compare equal and hide a failure.
        EXPECT_FALSE(alone.empty());
        EXPECT_TRUE(alone == readBytes(dir.file(std::string(name) + ".together"))) << name;
    }
}
