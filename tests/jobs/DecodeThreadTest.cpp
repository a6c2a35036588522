/*
 * Runs decode jobs on inputs built in memory and checks the WAV file they leave and the events
 * they report. A test writes the input, starts a job through the fixture and joins it, and then
 * reads the output and the recorded events, so nothing is inspected while the job is still
 * running. The short tests use silent frames, whose output size is known beforehand: 46 header
 * bytes plus 3776 for a decoded frame. The long tests encode 800 frames of signal and compare the
 * job's bytes with a plain frame-by-frame decode.
 */
#include "jobs/DecodeThread.h"

#include "codec/CodecTestSupport.h"
#include "codec/ZarnV2Format.h"
#include "jobs/JobReport.h"
#include "jobs/WavWriter.h"
#include "support/OneProcessor.h"
#include "support/RecordingJobReport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// 944 samples for each of 2 channels at 2 bytes a sample: 944 * 2 * 2 = 3776.
constexpr size_t PCM_PER_FRAME = 3776;

// A header announcing `announced` frames at 64 kbps, followed by `frames`
// (each 176 bytes; empty frames are all zeros: twelve bands without entries).
std::vector<uint8_t> zarnFile(int32_t announced, const std::vector<std::vector<uint8_t>>& frames, int bitrate = 64) {
    // The announced count is independent of the frames appended, so a test can announce 5 frames
    // and supply 1, or announce a negative number.
    std::vector<uint8_t> out = zarnHeaderBytes(announced, bitrate);
    for (const auto& f : frames) out.insert(out.end(), f.begin(), f.end());
    return out;
}

// The default must stay equal to that of zarnFile: frames of another bitrate's size would not line
// up with what the header declares.
std::vector<uint8_t> emptyFrame(int bitrate = 64) {
    return std::vector<uint8_t>(static_cast<size_t>(ZarnV2Format::nbOctets(bitrate)), 0);
}

// Every field full: the frame asks for more bits than it holds.
std::vector<uint8_t> damagedFrame() { return std::vector<uint8_t>(emptyFrame().size(), 0xFF); }

// job() reads in, out and report at the moment it is called, so a test can change them between two
// runs. A test that checks the events of a second run puts a new report in place first, or the
// events of both runs would be mixed.
class DecodeJob : public ::testing::Test {
protected:
    // Declared before in and out because their initialisers call it, and members are initialised
    // in the order of declaration.
    TempDir dir;
    std::string in = dir.file("in.zarnv2");
    std::string out = dir.file("out.wav");
    std::shared_ptr<RecordingJobReport> report = std::make_shared<RecordingJobReport>();

    std::shared_ptr<DecodeThread> job() { return std::make_shared<DecodeThread>(report, File(in), File(out)); }
    // Takes the job as an argument so that a test can stop it beforehand or ask for its frame
    // count afterwards. "finished" has to be the last event after a failure or a stop as well as
    // after a full decode.
    void run(const std::shared_ptr<DecodeThread>& j) {
        j->start();
        j->join();
        EXPECT_TRUE(j->isFinished());
        EXPECT_EQ(report->events().back(), "finished");
    }
    void run() { run(job()); }
};

// The count is in codec frames, while libsndfile and soxi count sample frames, hence the factor
// 944. Two independent readers check the header, so a size field that one of them tolerates can
// still fail with the other.
void expectReadableWav(const std::string& path, int64_t frames) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.frames, 944 * frames);
    sf_close(f);
    // soxi is optional: on a machine without it, the check ends with what libsndfile found.
    if (!std::filesystem::exists("/usr/bin/soxi")) return;
    std::string command;
    // The four calls print channels, rate, bits per sample and samples per channel, one to a line.
    // Joined by &&, they give a nonzero status as soon as one fails, and the closing "true"
    // completes the last &&. For 3 frames the text is 2, 44100, 16 and 2832.
    for (const char* option : {"-c", "-r", "-b", "-s"}) command += std::string("/usr/bin/soxi ") + option + " '" + path + "' && ";
    FILE* p = ::popen((command + "true 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
    EXPECT_EQ(::pclose(p), 0) << text;
    EXPECT_EQ(text, "2\n44100\n16\n" + std::to_string(944 * frames) + "\n");
}

}  // namespace

TEST(JobSpeed, FigureAndText) {
    // The arguments are milliseconds, then frames. A frame plays for 944 / 44.1 = 21.4059 ms, so
    // 10 frames play for 214.059 ms, and doing that in 10 ms is 21.4059 times real time.
    EXPECT_DOUBLE_EQ(jobSpeed(10, 10), 21.405895691609977);  // 10 frames in 10 ms
    EXPECT_EQ(speedText("Real-time decoding speed: ", jobSpeed(10, 10)), "Real-time decoding speed: 21.40x");
    // The text is cut two characters behind the point, not rounded. Infinity (10 frames in 0 ms)
    // and NaN (0 frames in 0 ms) have no point and keep just their first two letters, "In" and
    // "Na".
    EXPECT_EQ(speedText("Real-time decoding speed: ", jobSpeed(0, 10)), "Real-time decoding speed: Inx");
    EXPECT_EQ(speedText("Average decoding speed: ", jobSpeed(0, 0)), "Average decoding speed: Nax");
    EXPECT_EQ(speedText("Average decoding speed: ", jobSpeed(7, 0)), "Average decoding speed: 0.0x");
    EXPECT_EQ(speedText("x: ", jobSpeed(100000, 1)), "x: 2.14x");  // 2.14...E-4 cut behind its point
}

TEST_F(DecodeJob, OneFrameGivesHeaderAndData) {
    writeBytes(in, zarnFile(1, {emptyFrame()}));
    run();
    const auto bytes = readBytes(out);
    ASSERT_EQ(bytes.size(), 3822u);
    const auto h = WavWriter::header(3776);
    EXPECT_TRUE(std::equal(h.begin(), h.end(), bytes.begin()));
    // The size at offset 4 leaves out the 8 bytes up to its own end: 3822 - 8 = 3814. The data
    // size at offset 42 is the last field of the 46-byte header.
    EXPECT_EQ(le32(bytes, 4), 3814u);
    EXPECT_EQ(le32(bytes, 42), 3776u);
    EXPECT_EQ(report->eventsStartingWith("failed").size(), 0u);
}

// Progress is 100 * i / 3 in whole numbers, reported for frame i before it counts as done: 0, 33,
// 66. The first speed precedes the first progress, and the average comes after the last frame.
TEST_F(DecodeJob, ReportsInOrderAndProgressNeverReaches100) {
    writeBytes(in, zarnFile(3, {emptyFrame(), emptyFrame(), emptyFrame()}));
    run();
    const auto events = report->events();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].rfind("speed Real-time decoding speed: ", 0), 0u);
    EXPECT_EQ(events[1], "progress 0");
    EXPECT_EQ(events[2], "progress 33");
    EXPECT_EQ(events[3], "progress 66");
    EXPECT_EQ(events[4].rfind("speed Average decoding speed: ", 0), 0u);
    EXPECT_EQ(events[4].back(), 'x');
    EXPECT_EQ(events[5], "finished");
    EXPECT_EQ(readBytes(out).size(), 46 + 3 * PCM_PER_FRAME);
    expectReadableWav(out, 3);
}

TEST_F(DecodeJob, RealTimeSpeedEveryTenFrames) {
    writeBytes(in, zarnFile(25, std::vector<std::vector<uint8_t>>(25, emptyFrame())));
    run();
    EXPECT_EQ(report->eventsStartingWith("speed Real-time decoding speed: ").size(), 3u);  // frames 0, 10, 20
    EXPECT_EQ(report->eventsStartingWith("progress").size(), 25u);
    // The last frame has index 24, and 100 * 24 / 25 = 96.
    EXPECT_EQ(report->eventsStartingWith("progress").back(), "progress 96");
}

// A count of zero or below gives a file of 0 bytes, without even the 46-byte header, and is not
// reported as a failure. The smallest int32_t is included because negating it or multiplying it by
// a frame size would overflow 32 bits.
TEST_F(DecodeJob, NoFramesGiveAnEmptyFile) {
    for (const int32_t n : {0, -1, std::numeric_limits<int32_t>::min()}) {
        writeBytes(out, std::vector<uint8_t>(5000, 7));  // an older, longer output
        writeBytes(in, zarnFile(n, {emptyFrame()}));
        report = std::make_shared<RecordingJobReport>();
        run();
        EXPECT_TRUE(std::filesystem::exists(out));
        EXPECT_EQ(readBytes(out).size(), 0u) << n;
        EXPECT_EQ(report->eventsStartingWith("progress").size(), 0u);
        const auto speeds = report->eventsStartingWith("speed Average decoding speed: ");
        ASSERT_EQ(speeds.size(), 1u);
        // no frame: not a number within the same millisecond, 0 after it
        EXPECT_TRUE(speeds[0] == "speed Average decoding speed: Nax" ||
                    speeds[0] == "speed Average decoding speed: 0.0x")
            << speeds[0];
    }
}

// The bitrate has to be checked before the output is opened, since opening it for writing would
// already have emptied the old file.
TEST_F(DecodeJob, InvalidBitrateLeavesTheOutputAlone) {
    const std::vector<uint8_t> old(1234, 42);
    writeBytes(out, old);
    writeBytes(in, zarnFile(1, {emptyFrame()}, 100));
    run();
    EXPECT_EQ(report->events(),
              (std::vector<std::string>{"failed InvalidZarnHeaderException Invalid bitrate detected: 100", "finished"}));
    EXPECT_EQ(readBytes(out), old);

    std::filesystem::remove(out);
    report = std::make_shared<RecordingJobReport>();
    run();
    EXPECT_FALSE(std::filesystem::exists(out));  // neither created
}

TEST_F(DecodeJob, MissingInputAndUnwritableOutputAreShown) {
    run();  // no input file
    ASSERT_EQ(report->eventsStartingWith("failed FileNotFoundException").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(out));

    writeBytes(in, zarnFile(1, {emptyFrame()}));
    out = dir.file("no/such/folder/out.wav");
    report = std::make_shared<RecordingJobReport>();
    run();
    EXPECT_EQ(report->eventsStartingWith("failed FileNotFoundException").size(), 1u);
}

TEST_F(DecodeJob, RefusesMoreThanFourGigabytesAfterTruncating) {
    writeBytes(out, std::vector<uint8_t>(999, 1));
    // 1137439 * 3776 = 4294969664 bytes of data, just over 2^32 = 4294967296; one frame fewer
    // would give 4294965888. The announced count alone decides this, as the input holds a single
    // frame. Unlike a bad bitrate, the refusal comes after the output was opened, so the old 999
    // bytes are gone.
    writeBytes(in, zarnFile(1137439, {emptyFrame()}));
    run();
    EXPECT_EQ(report->events(),
              (std::vector<std::string>{"failed IOException Wave files cannot be larger than 4GB.", "finished"}));
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(readBytes(out).size(), 0u);
}

TEST_F(DecodeJob, ExistingLongerOutputIsReplaced) {
    writeBytes(out, std::vector<uint8_t>(20000, 0xAB));
    writeBytes(in, zarnFile(1, {emptyFrame()}));
    run();
    const auto bytes = readBytes(out);
    ASSERT_EQ(bytes.size(), 3822u);
    EXPECT_EQ(std::count(bytes.begin() + 46, bytes.end(), 0xAB), 0);  // an empty frame decodes to silence
}

TEST_F(DecodeJob, StopEndsAfterTheCurrentFrameWithAMatchingHeader) {
    writeBytes(in, zarnFile(3, {emptyFrame(), emptyFrame(), emptyFrame()}));
    auto j = job();
    // The callback stops the job at a known frame, with no timing involved: 33 is 100 * 1 / 3, so
    // frame 1 is the current one. Capturing j by reference is enough because run joins the job
    // before j goes out of scope.
    report->onProgress = [&j](int percent) {
        if (percent == 33) j->stop(0);  // while frame 1 is decoded
    };
    run(j);
    EXPECT_EQ(report->eventsStartingWith("progress"), (std::vector<std::string>{"progress 0", "progress 33"}));
    EXPECT_EQ(j->getFramesDecoded(), 2);
    const auto bytes = readBytes(out);
    ASSERT_EQ(bytes.size(), 46 + 2 * PCM_PER_FRAME);
    // The header has to give the size of the 2 frames written, not of the 3 announced: 2 * 3776 +
    // 38 = 7590 at offset 4 and 7552 at offset 42.
    EXPECT_EQ(le32(bytes, 4), 2 * PCM_PER_FRAME + 38);
    EXPECT_EQ(le32(bytes, 42), 2 * PCM_PER_FRAME);
    expectReadableWav(out, 2);
}

// A stop is looked at after a frame, so one that arrives before the start still lets frame 0
// through. The encode job differs: it drops such a stop and encodes the whole input.
TEST_F(DecodeJob, StopBeforeTheFirstFrameStillDecodesIt) {
    writeBytes(in, zarnFile(50, {emptyFrame()}));
    auto j = job();
    j->stop(0);
    run(j);
    EXPECT_EQ(readBytes(out).size(), 46 + PCM_PER_FRAME);
    expectReadableWav(out, 1);
}

// The two frames before the damage stay, under a header that matches them, and the intact fourth
// frame is not attempted. No average speed follows a failure.
TEST_F(DecodeJob, DamagedFrameKeepsWhatWasWritten) {
    writeBytes(in, zarnFile(4, {emptyFrame(), emptyFrame(), damagedFrame(), emptyFrame()}));
    run();
    const auto failures = report->eventsStartingWith("failed ");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("failed IndexOutOfBoundsException", 0), 0u) << failures[0];
    EXPECT_EQ(report->eventsStartingWith("speed Average").size(), 0u);  // the tool tip keeps its last text
    const auto bytes = readBytes(out);
    ASSERT_EQ(bytes.size(), 46 + 2 * PCM_PER_FRAME);  // nothing of the damaged frame
    EXPECT_EQ(le32(bytes, 42), 2 * PCM_PER_FRAME);
    expectReadableWav(out, 2);
}

// Input that ends early is not a failure, in contrast to a damaged frame: the four absent frames
// still take their 3776 bytes apiece in the output.
TEST_F(DecodeJob, InputShorterThanItsHeaderDecodesToTheFullLength) {
    writeBytes(in, zarnFile(5, {emptyFrame()}));
    run();
    EXPECT_EQ(report->eventsStartingWith("failed").size(), 0u);
    EXPECT_EQ(readBytes(out).size(), 46 + 5 * PCM_PER_FRAME);
    expectReadableWav(out, 5);
}

// A tone with a little noise, quick to make for many frames.
SampleBlock toneAndNoise(int length) {
    return generate(2, length, [](int ch, int i) {
        // Unsigned arithmetic, because i * 7919 passes 2^32 in a long signal and may wrap there,
        // which would be undefined for int. The remainder is 0 to 2000, so after the - 1000 the
        // noise stays within 1000 either way and the sum within 10000, well inside 16 bits.
        const uint32_t noise = (static_cast<uint32_t>(i) * 7919u + static_cast<uint32_t>(ch) * 31u) % 2001u;
        return static_cast<int32_t>(9000 * std::sin(i * 0.031 + ch)) + static_cast<int32_t>(noise) - 1000;
    });
}

// The first n frames of a signal at 128 kbps.
std::vector<uint8_t> zarnFileOf(int n, const SampleBlock& signal) {
    std::vector<uint8_t> file = zarnHeaderBytes(n, 128);
    for (int i = 0; i < n; ++i) {
        const std::vector<uint8_t> frame = encodeFrame(signal, i, 128);
        file.insert(file.end(), frame.begin(), frame.end());
    }
    return file;
}

// The frames decoded one by one, one pair of tails carried through the file.
std::vector<uint8_t> decodedOneByOne(const std::vector<uint8_t>& file, int frames) {
    // Skips the 8 header bytes, so the stream starts at frame 0.
    ByteArrayInputStream in(std::vector<uint8_t>(file.begin() + 8, file.end()));
    ByteArrayOutputStream out;
    Tails tails{};
    // The constructor does the decoding, and the temporary object is dropped at once. Frames must
    // go in order, since tails brings what one frame leaves over into the next.
    for (int i = 0; i < frames; ++i) FFrameDecoder(i, tails, 128, in, out);
    return out.toByteArray();
}

// Frames are decoded ahead in batches on other threads (or, on one
// processor, in the job's own): a file of many batches gives the same bytes
// as decoding frame by frame.
TEST_F(DecodeJob, WritesWhatTheFrameDecoderGivesAcrossTheFile) {
    const int n = 800;
    const SampleBlock signal = toneAndNoise(944 * n);
    const std::vector<uint8_t> file = zarnFileOf(n, signal);
    writeBytes(in, file);
    {
        OneProcessor one;  // on one processor, frames are decoded in the job's thread
        run();
    }
    // Kept aside because the second run writes to the same path.
    const std::vector<uint8_t> pinned = readBytes(out);
    report = std::make_shared<RecordingJobReport>();
    run();
    EXPECT_EQ(report->eventsStartingWith("failed").size(), 0u);

    const std::vector<uint8_t> expected = decodedOneByOne(file, n);
    const auto bytes = readBytes(out);
    EXPECT_TRUE(bytes == pinned);
    ASSERT_EQ(bytes.size(), 46 + n * PCM_PER_FRAME);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 46));
    expectReadableWav(out, n);

    // libsndfile reads the same samples back
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<int16_t> read(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_short(f, read.data(), info.frames), info.frames);
    sf_close(f);
    const SampleBlock decoded = pcm(std::vector<uint8_t>(bytes.begin() + 46, bytes.end()));
    // The step 997 is odd, so the samples tested alternate between the channels: k = 0 is channel
    // 0, sample 0, and k = 997 is channel 1, sample 498.
    for (size_t k = 0; k < read.size(); k += 997) ASSERT_EQ(read[k], decoded[k % 2][k / 2]) << k;

    // and it is the input again, 80 samples late (the first block starts 80 before the input)
    double power = 0, error = 0;
    for (size_t ch = 0; ch < 2; ++ch) {
        // Leaves out two frames at either end, where the signal starts and stops. Starting at 1888
        // also keeps the unsigned j - 80 from wrapping below zero.
        for (size_t j = 944 * 2; j < 944 * (n - 2); ++j) {
            const double want = signal[ch][j - 80];
            power += want * want;
            error += (decoded[ch][j] - want) * (decoded[ch][j] - want);
        }
    }
    // 10 dB means that the signal has ten times the power of the error.
    EXPECT_GT(10 * std::log10(power / error), 10.0);
}

// What was decoded ahead of a stop or a failure is never written.
TEST_F(DecodeJob, StopOrDamageFarIntoTheFileKeepsExactlyTheFramesBefore) {
    const int n = 800;
    const std::vector<uint8_t> whole = zarnFileOf(n, toneAndNoise(944 * n));
    struct Case {
        std::vector<int> damaged;
        int stopAtPercent;  // -1: none
        int written;
    };
    onAllProcessorsThenOnOne([&](bool) {
        // With 800 frames, 50 percent is first reported at frame 400, so frames 0 to 400 are
        // written, which makes 401. Damage at 555 leaves frames 0 to 554, and the second damaged
        // frame at 700 must not add another failure. Damage in frame 0 leaves an empty file
        // without a header.
        for (const Case& c : {Case{{}, 50, 401}, Case{{555, 700}, -1, 555}, Case{{0}, -1, 0}}) {
            report = std::make_shared<RecordingJobReport>();
            std::vector<uint8_t> file = whole;
            for (const int frame : c.damaged) {
                // Frame k starts at 8 + 351 * k at 128 kbps; frame 555, for example, at byte
                // 194813.
                const auto at = file.begin() + 8 + frame * ZarnV2Format::nbOctets(128);
                std::fill(at, at + ZarnV2Format::nbOctets(128), 0xFF);
            }
            writeBytes(in, file);
            auto j = job();
            report->onProgress = [&j, &c](int percent) {
                if (percent == c.stopAtPercent) j->stop(0);
            };
            run(j);
            EXPECT_EQ(report->eventsStartingWith("failed").size(), c.damaged.empty() ? 0u : 1u);
            EXPECT_EQ(j->getFramesDecoded(), c.written);
            const auto bytes = readBytes(out);
            if (c.written == 0) {
                EXPECT_TRUE(bytes.empty());
                continue;
            }
            ASSERT_EQ(bytes.size(), 46 + c.written * PCM_PER_FRAME);
            EXPECT_EQ(le32(bytes, 42), c.written * PCM_PER_FRAME);
            // Decodes the damaged file itself, but stops short of the first damaged frame.
            const std::vector<uint8_t> expected = decodedOneByOne(file, c.written);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 46));
        }
    });
}
