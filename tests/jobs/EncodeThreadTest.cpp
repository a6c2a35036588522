/*
 * Runs encode jobs on WAV and MP3 inputs and checks the encoded file, the reported events and what
 * a stop or a failure leaves behind. The fixture supplies the paths and a recording report; a test
 * writes the input, runs the job to its end and compares the output with a file computed
 * separately by expectedFile, or with sizes and header fields worked out by hand. The output
 * starts with two big-endian 32-bit numbers, the frame count and the bitrate, followed by frames
 * of equal size. The write-failure test needs a process of its own, and the last test runs three
 * jobs side by side.
 */
#include "jobs/EncodeThread.h"

#include "codec/ZarnV2Format.h"
#include "input/Fixtures.h"
#include "input/MP3Object.h"
#include "jobs/DecodeThread.h"
#include "jobs/PelmarSampleCounts.h"
#include "platform/FileStreams.h"
#include "support/ExpectedEncoding.h"
#include "support/OneProcessor.h"
#include "support/RecordingJobReport.h"
#include "support/TempDir.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

constexpr int N = ZarnV2Format::newSamplesPerFrame;  // 944
constexpr int T = ZarnV2Format::tailleTransition;    // 80

// job() takes the current in, out and report, so a test can point them elsewhere before the next
// run. Tests that run several jobs set a new report for each one whose events they count, since
// failures() looks at the current report alone.
class EncodeJob : public ::testing::Test {
protected:
    std::shared_ptr<EncodeThread> job(int bitrate = 128) {
        return std::make_shared<EncodeThread>(report, File(in), File(out), bitrate);
    }
    void run(const std::shared_ptr<EncodeThread>& j) {
        j->start();
        j->join();
        EXPECT_TRUE(j->isFinished());
        // Holds after failed and stopped jobs too; the join above makes sure that the last event
        // has arrived.
        EXPECT_EQ(report->events().back(), "finished");
    }
    void run(int bitrate = 128) { run(job(bitrate)); }
    std::vector<std::string> failures() const { return report->eventsStartingWith("failed"); }

    // Comes before in and out, which are initialised from it.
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
    // The file holds frames / 944 + 1 frames, rounded down: 943 samples need 1, 944 need 2, and
    // 3332 need 4. Empty input still gives one frame. The cases sit on both sides of that boundary
    // and vary channels and bitrate.
    const Case cases[] = {
        {2, 943, 128, 1}, {2, 944, 128, 2}, {2, 0, 128, 1}, {1, 944 * 3 + 500, 64, 4}, {2, 944 * 25, 512, 26},
        {2, 944 * 700, 128, 701},  // frames coded ahead in many batches, written in order
    };
    // The bytes must not depend on how many workers share the coding, so the same cases run with
    // the processors there are and then on one. A failed ASSERT leaves just this lambda, not the
    // whole test.
    onAllProcessorsThenOnOne([&](bool pinned) {
        for (const Case& c : cases) {
            const std::vector<int16_t> samples = musicLike(c.frames, c.channels);
            writeWav(in, c.channels, 44100, samples);
            report = std::make_shared<RecordingJobReport>();
            run(c.bitrate);
            const std::vector<uint8_t> bytes = readBytes(out);
            ASSERT_EQ(bytes.size(), 8 + static_cast<size_t>(c.fileFrames) * ZarnV2Format::nbOctets(c.bitrate))
                << c.channels << " channels, " << c.frames << " sample frames, pinned " << pinned;
            EXPECT_EQ(be32(bytes, 0), c.fileFrames);
            EXPECT_EQ(be32(bytes, 4), c.bitrate);
            EXPECT_TRUE(bytes == expectedFile(samples, c.channels, c.bitrate)) << c.frames << " sample frames, pinned " << pinned;
            EXPECT_TRUE(failures().empty());
        }
    });
}

TEST_F(EncodeJob, Wav22050IsDoubledAsMp3InputIs) {
    // 22050 Hz counts twice its frames and reads each sample frame twice.
    for (const int channels : {1, 2}) {
        const std::vector<int16_t> samples = musicLike(944 * 3 + 77, channels);
        writeWav(in, channels, 22050, samples);
        // 944 * 3 + 77 = 2909 sample frames count as 5818, and 5818 / 944 + 1 gives 7. Without the
        // doubling it would be 4.
        EXPECT_EQ(PelmarSampleCounts::getFrameNumber(File(in)), 7);
        report = std::make_shared<RecordingJobReport>();
        run(64);
        EXPECT_TRUE(failures().empty());
        EXPECT_TRUE(readBytes(out) == expectedFile(doubled(samples, channels), channels, 64)) << channels;
    }
    writeWav(in, 2, 44100, musicLike(944 * 4 - 1, 2));
    EXPECT_EQ(PelmarSampleCounts::getFrameNumber(File(in)), 4);
    // A missing file counts as one frame here instead of raising an error; the job itself reports
    // it when it opens the input.
    EXPECT_EQ(PelmarSampleCounts::getFrameNumber(File(dir.file("missing.wav"))), 1);
    EXPECT_EQ(PelmarSampleCounts::getFrameNumber(File(dir.file("missing.mp3"))), 1);
}

TEST_F(EncodeJob, ReportsProgressAndSpeedInOrder) {
    writeWav(in, 2, 44100, musicLike(944 * 24, 2));  // 25 frames
    run();
    const std::vector<std::string> events = report->events();
    std::vector<std::string> expected;
    for (int i = 0; i < 25; ++i) {
        // Frames 0, 10 and 20 report a speed ahead of their progress. With the 25 progress events,
        // the average and the end, that makes 30 events.
        if (i % 10 == 0) expected.push_back("speed");
        expected.push_back("progress " + std::to_string(100 * i / 25));
    }
    expected.push_back("speed");
    expected.push_back("finished");
    ASSERT_EQ(events.size(), expected.size());
    for (size_t k = 0; k < events.size(); ++k) {
        if (expected[k] == "speed") {
            // The average is the last event but one, so k + 2 equals the size there; the other
            // speeds are real-time figures. Their numbers depend on the machine, so just the label
            // and the closing x are compared.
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
    onAllProcessorsThenOnOne([&](bool pinned) {
        // A stop during frame 0 or 19 has no effect and the full 100 frames are written. From
        // frame 20 on it counts, and the current frame is still finished: a stop during frame 20
        // leaves 21, and one during frame 60 leaves 61.
        for (const Case c : {Case{0, 100}, Case{19, 100}, Case{20, 21}, Case{60, 61}}) {
            report = std::make_shared<RecordingJobReport>();
            auto j = job();
            report->onProgress = [&j, c](int percent) {
                // Percentages do not repeat with 100 frames, so this fires for exactly one frame.
                if (percent == c.stopDuring) j->stop(0);
            };
            run(j);
            EXPECT_EQ(j->getFramesEncoded(), c.framesWritten) << "stopped during frame " << c.stopDuring << ", pinned " << pinned;
            const std::vector<uint8_t> bytes = readBytes(out);
            ASSERT_EQ(bytes.size(), 8 + c.framesWritten * frameBytes);
            EXPECT_EQ(be32(bytes, 0), c.framesWritten);  // the frames it holds, not the 100 it was meant to hold
            // Starts at byte 4 because the frame count differs after a stop. The bitrate and the
            // frames written must equal the beginning of the full encoding.
            EXPECT_TRUE(std::equal(bytes.begin() + 4, bytes.end(), full.begin() + 4));
            EXPECT_EQ(report->eventsStartingWith("speed Average encoding speed: ").size(), 1u);
            EXPECT_TRUE(failures().empty());
        }
    });
}

// No frame is done at this point, so the request falls under the same rule as a stop during the
// first 20 frames: the job encodes all 30 + 1 frames. The decode job would end after one frame
// instead.
TEST_F(EncodeJob, StopBeforeTheStartIsDropped) {
    writeWav(in, 1, 44100, musicLike(944 * 30, 1));
    auto j = job();
    j->stop(0);
    run(j);
    EXPECT_EQ(j->getFramesEncoded(), 31);
}

TEST_F(EncodeJob, FailuresBeforeTheOutputLeaveItAlone) {
    // Content that an encode would not produce, so that truncating or overwriting the file shows.
    const std::vector<uint8_t> old(777, 9);
    // Six channels of 2 bytes make 12 bytes a sample frame, so this is a well-formed WAV file of
    // 2000 sample frames whose channel count alone is refused.
    writeBytes(dir.file("six.wav"), wavBytes(6, 44100, 16, std::vector<uint8_t>(12 * 2000, 1)));
    writeBytes(dir.file("text.mp3"), std::vector<uint8_t>(3000, 'a'));
    writeBytes(dir.file("text.wav"), std::vector<uint8_t>(3000, 'a'));
    struct Case {
        std::string input, failure;
    };
    const std::string takes =
        ". The encoder takes WAV or MP3 input of 16-bit PCM, mono or stereo, at 44100 Hz or 22050 Hz.";
    auto refused = [&takes](const std::string& path, const std::string& format) {
        return "failed UnsupportedAudioFileException Cannot encode " + path + ": " + format + takes;
    };
    // Files as sox and lame make them, at rates and sample sizes the encoder does not take.
    auto fx = [](const std::string& name) { return fixtureFile(name); };
    // Three kinds of failure: a readable file in a format the encoder does not take, where the
    // message names the path and the format found; a file that is not audio at all; and a file
    // that does not exist. WAV and MP3 inputs appear under each, as they are read in different
    // ways.
    const Case cases[] = {
        {dir.file("six.wav"), refused(dir.file("six.wav"), "44100 Hz, 16-bit PCM, 6 channels")},
        {fx("wav_48000_16bit_stereo.wav"), refused(fx("wav_48000_16bit_stereo.wav"), "48000 Hz, 16-bit PCM, stereo")},
        {fx("wav_44100_8bit_mono.wav"), refused(fx("wav_44100_8bit_mono.wav"), "44100 Hz, 8-bit unsigned PCM, mono")},
        {fx("wav_44100_24bit_stereo.wav"), refused(fx("wav_44100_24bit_stereo.wav"), "44100 Hz, 24-bit PCM, stereo")},
        {fx("wav_44100_float_stereo.wav"),
         refused(fx("wav_44100_float_stereo.wav"), "44100 Hz, 32-bit floating-point, stereo")},
        {fixture("cbr_info_48000_stereo"), refused(fixture("cbr_info_48000_stereo"), "48000 Hz, 16-bit PCM, stereo")},
        {fixture("cbr_info_32000_mono"), refused(fixture("cbr_info_32000_mono"), "32000 Hz, 16-bit PCM, mono")},
        {fixture("vbr_xing_24000_stereo"), refused(fixture("vbr_xing_24000_stereo"), "24000 Hz, 16-bit PCM, stereo")},
        {fixture("vbr_xing_16000_mono"), refused(fixture("vbr_xing_16000_mono"), "16000 Hz, 16-bit PCM, mono")},
        {dir.file("text.mp3"), "failed UnsupportedAudioFileException Sync word of MP3 header or ID3 tag not found"},
        {dir.file("text.wav"), "failed UnsupportedAudioFileException could not get audio input stream from input file"},
        {dir.file("missing.wav"), "failed FileNotFoundException"},
        {dir.file("missing.mp3"), "failed FileNotFoundException"},
    };
    for (const Case& c : cases) {
        // Written again for each case, so that damage done in one cannot pass unnoticed or spill
        // over into the next.
        writeBytes(out, old);
        in = c.input;
        report = std::make_shared<RecordingJobReport>();
        run();
        const std::vector<std::string> failed = failures();
        ASSERT_EQ(failed.size(), 1u) << c.input;
        // Compares the beginning only, since the text after the exception's name can carry further
        // detail such as a path.
        EXPECT_EQ(failed[0].rfind(c.failure, 0), 0u) << failed[0];
        EXPECT_EQ(report->events().size(), 2u);  // the failure, then the end
        EXPECT_EQ(readBytes(out), old) << c.input;
    }
    // Nor is an output made where there was none.
    std::filesystem::remove(out);
    in = fx("wav_48000_16bit_stereo.wav");
    report = std::make_shared<RecordingJobReport>();
    run();
    EXPECT_EQ(failures().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(EncodeJob, OutputThatCannotBeCreatedIsShown) {
    writeWav(in, 2, 44100, musicLike(100, 2));
    out = dir.file("no/such/folder/out.zarnv2");
    run();
    const std::vector<std::string> failed = failures();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].rfind("failed FileNotFoundException", 0), 0u) << failed[0];
    // Counted after one failing run, so that files opened once for the whole process do not look
    // like a leak. The second run fails in the same way and must leave the number unchanged.
    const size_t before = openFileCount();
    run();
    EXPECT_EQ(openFileCount(), before);  // the input was closed too
}

// The failing writes need a limit on the file size, which holds for a whole
// process: the job runs in a child (which runs this test again up to the
// statement), in a folder whose name both know.
TEST(EncodeJobFailure, WriteFailureKeepsTheCompleteFramesAndDeclaresThem) {
    const std::filesystem::path dir = std::filesystem::current_path() / "encode_write_failure";
    // Clears what an earlier, interrupted run may have left in this fixed folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string in = dir / "in.wav", out = dir / "out.zarnv2";
    writeWav(in, 2, 44100, musicLike(944 * 300, 2));
    // 8 + 1755 + 100 = 1863 bytes. The whole output would be 301 frames, or 105659 bytes, so it
    // exceeds both the limit and the 64 KiB buffer, and the failure comes in the middle of the
    // job.
    const int64_t limit = 8 + 5 * 351 + 100;  // five frames and a part of the sixth fit
    // The output stream buffers 64 KiB: its first write to the file fails past the limit.
    auto child = [&] {
        // By default this signal ends a process that writes past its file size limit. Ignored, it
        // lets the write fail with an error, which the job can then report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &r);
        auto report = std::make_shared<RecordingJobReport>();
        EncodeThread::launch(report, File(in), File(out), 128)->join();
        const auto failed = report->eventsStartingWith("failed");
        // The report exists in the child alone, so the verdict travels as the exit code: 0 for
        // exactly one failure that is an IOException, otherwise 1.
        std::exit(failed.size() == 1 && failed[0].rfind("failed IOException", 0) == 0 ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    const std::vector<uint8_t> bytes = readBytes(out);
    // The write fills the file up to the limit, so 100 bytes of the sixth frame remain at its end.
    // The header count of 5 tells a reader where the complete frames stop. Mending it is still
    // possible under the limit, because those bytes lie within the file's present size.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(limit));
    EXPECT_EQ(be32(bytes, 0), 5);
    EXPECT_EQ(be32(bytes, 4), 128);
    std::filesystem::remove_all(dir);
}

TEST_F(EncodeJob, Mp3InputEncodesAndDecodesToItsPlayTime) {
    const std::string wav = dir.file("tone.wav");
    const std::string mp3 = dir.file("tone.mp3");
    writeWav(wav, 2, 44100, musicLike(44100 * 3, 2));
    ASSERT_EQ(std::system(("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'").c_str()), 0);
    in = mp3;
    run();
    ASSERT_TRUE(failures().empty()) << failures()[0];
    // MP3Object prints while it reads the file; capturing keeps that out of the test's output.
    testing::internal::CaptureStdout();
    // Milliseconds times 44.1 gives samples at 44100 Hz, with the fraction cut off before the
    // frame count is taken.
    const int64_t playSamples = static_cast<int64_t>(static_cast<double>(MP3Object(mp3).getPlaytimeMillis()) * 44.1);
    testing::internal::GetCapturedStdout();
    const int frames = be32(readBytes(out), 0);
    EXPECT_EQ(frames, ZarnV2Format::frameCount(playSamples));

    const std::string decoded = dir.file("decoded.wav");
    auto decodeReport = std::make_shared<RecordingJobReport>();
    DecodeThread::launch(decodeReport, File(out), File(decoded))->join();
    ASSERT_TRUE(decodeReport->eventsStartingWith("failed").empty());
    const int64_t decodedSamples = (static_cast<int64_t>(readBytes(decoded).size()) - 46) / 4;
    // The count rounds down and adds one frame, so the decoded length exceeds the play time by at
    // most one frame. For example, 132300 samples give 141 frames, or 133104 samples, which is 804
    // more.
    EXPECT_LE(std::abs(decodedSamples - playSamples), N);
}

// The first speed figure times the reads of frame 0 alone: an MP3 input
// decodes hundreds of frames ahead for the workers, which once made a job
// at 1000x show a first figure of a few x. Frame 0's reads take a
// millisecond or two at most: the figure is "In" (infinite) or at least 50x
// (best of three runs, against a busy machine).
TEST_F(EncodeJob, FirstSpeedCoversTheFirstFramesReadsOnly) {
    const std::string wav = dir.file("tone.wav");
    writeWav(wav, 2, 44100, musicLike(44100 * 20, 2));
    in = dir.file("tone.mp3");
    ASSERT_EQ(std::system(("lame --quiet -b 128 '" + wav + "' '" + in + "'").c_str()), 0);
    testing::internal::CaptureStdout();  // the catalog entry's lines
    double best = 0;
    std::string seen;
    for (int run = 0; run < 3; ++run) {
        report = std::make_shared<RecordingJobReport>();
        // The loop counter hides the method of the same name, hence this->.
        this->run();
        const std::string first = report->eventsStartingWith("speed").at(0);
        const std::string label = "speed Real-time encoding speed: ";
        ASSERT_EQ(first.rfind(label, 0), 0u) << first;
        // Cuts off the label in front and the x behind, which leaves "In" or a number that stod
        // can read.
        const std::string figure = first.substr(label.size(), first.size() - label.size() - 1);
        seen += figure + " ";
        // Takes the best run because other load on the machine can make a figure worse but not
        // better.
        best = std::max(best, figure == "In" ? INFINITY : std::stod(figure));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GE(best, 50.0) << seen;
}

TEST_F(EncodeJob, TwoEncodesAndADecodeAtOnceGiveWhatEachGivesAlone) {
    const std::string a = dir.file("a.wav"), b = dir.file("b.wav"), z = dir.file("z.zarnv2");
    writeWav(a, 2, 44100, musicLike(944 * 300, 2, 7));
    writeWav(b, 1, 44100, musicLike(944 * 250, 1, 8));
    // Prepares the input of the decode job, and has to be complete before the jobs below read it.
    EncodeThread::launch(report, File(a), File(z), 192)->join();

    // Runs the same three jobs under either schedule. Alone, add starts and joins a job before the
    // next one is made, and the list stays empty. Together, add merely collects them, and the
    // loops start all three before joining the first; joining inside the start loop would run them
    // one after another. The suffix keeps the outputs of the two rounds apart.
    auto runAll = [&](const std::string& suffix, bool together) {
        std::vector<std::shared_ptr<Thread>> jobs;
        auto add = [&](std::shared_ptr<Thread> t) {
            if (together) {
                jobs.push_back(std::move(t));
            } else {
                t->start();
                t->join();
            }
        };
        // One report serves three jobs at once, so the order of its events is open and the checks
        // look at counts: no failure and three ends.
        const auto r = std::make_shared<RecordingJobReport>();
        add(std::make_shared<EncodeThread>(r, File(a), File(dir.file("a" + suffix)), 128));
        add(std::make_shared<EncodeThread>(r, File(b), File(dir.file("b" + suffix)), 320));
        add(std::make_shared<DecodeThread>(r, File(z), File(dir.file("z" + suffix))));
        for (auto& t : jobs) t->start();
        for (auto& t : jobs) t->join();
        EXPECT_TRUE(r->eventsStartingWith("failed").empty());
        EXPECT_EQ(r->eventsStartingWith("finished").size(), 3u);
    };
    runAll(".alone", false);
    runAll(".together", true);
    for (const char* name : {"a", "b", "z"}) {
        const std::vector<uint8_t> alone = readBytes(dir.file(std::string(name) + ".alone"));
        // Two empty files would compare equal, so an empty result has to be ruled out first.
        EXPECT_FALSE(alone.empty());
        EXPECT_TRUE(alone == readBytes(dir.file(std::string(name) + ".together"))) << name;
    }
}
