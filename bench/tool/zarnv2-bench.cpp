// The file-level benchmark and test tool. No window is opened.
//
//   zarnv2-bench decode IN.zarnv2 OUT.wav
//       runs the decode job; the last line is "frames=N seconds=S speed=X"
//       (S the wall time of the job, X the average real-time factor). A
//       failure prints the error dialog's text to stderr and exits with 1.
//   zarnv2-bench encode IN OUT.zarnv2 KBPS
//       runs the encode job (IN a WAV file, or anything else read as MP3);
//       the last line as for decode.
//   zarnv2-bench make-input OUT.zarnv2 SECONDS [BITRATE]
//       encodes SECONDS of a music-like test signal (default 128 kbps), cut
//       into blocks as the encode job cuts its input: the input for decode.

#include "MusicSignal.h"

#include "codec/FrameEncoder.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "jobs/ConsoleJobReport.h"
#include "jobs/DecodeThread.h"
#include "jobs/EncodeThread.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zarnv2;

namespace {

int usage() {
    std::fputs(
        "usage: zarnv2-bench decode IN.zarnv2 OUT.wav\n"
        "       zarnv2-bench encode IN OUT.zarnv2 KBPS\n"
        "       zarnv2-bench make-input OUT.zarnv2 SECONDS [BITRATE]\n",
        stderr);
    return 2;
}

// Runs a job to its end and prints its figures; `launch` starts it and
// `frames` tells how many frames it did.
template <typename Launch, typename Frames>
int timed(const std::shared_ptr<ConsoleJobReport>& report, Launch launch, Frames frames) {
    const auto start = std::chrono::steady_clock::now();
    auto job = launch();
    job->join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (report->hasFailed()) return 1;
    const int n = frames(*job);
    const double audioSeconds = static_cast<double>(n) * ZarnV2Format::newSamplesPerFrame / ZarnV2Format::sampleRate;
    std::printf("frames=%d seconds=%.4f speed=%.1f\n", n, seconds, audioSeconds / seconds);
    return 0;
}

int decode(const std::string& in, const std::string& out) {
    auto report = std::make_shared<ConsoleJobReport>();
    return timed(
        report, [&] { return DecodeThread::launch(report, File(in), File(out)); },
        [](const DecodeThread& job) { return job.getFramesDecoded(); });
}

int encode(const std::string& in, const std::string& out, const std::string& kbps) {
    int bitrate = 0;
    try {
        bitrate = parseInt(kbps);
    } catch (const NumberFormatException&) {
        return usage();
    }
    if (!ZarnHeader::isValidBitrate(bitrate)) return usage();
    auto report = std::make_shared<ConsoleJobReport>();
    return timed(
        report, [&] { return EncodeThread::launch(report, File(in), File(out), bitrate); },
        [](const EncodeThread& job) { return job.getFramesEncoded(); });
}

// Block i covers the signal's samples 944 i - 80 to 944 i + 943: the previous
// block's last 80, then 864 + 80 new ones.
int makeInput(const std::string& out, double seconds, int bitrate) {
    constexpr int T = ZarnV2Format::tailleTransition;
    constexpr int MAIN = ZarnV2Format::mainSamples;
    const auto samples = static_cast<int64_t>(seconds * ZarnV2Format::sampleRate);
    const int frames = ZarnV2Format::frameCount(samples);
    try {
        FileOutputStream os(out);
        ZarnHeader(frames, bitrate).write(os);
        bench::MusicSignal signal;
        SampleBlock prev(2, SampleRow(T)), main(2, SampleRow(MAIN)), next(2, SampleRow(T));
        int64_t made = 0;
        auto fill = [&](SampleBlock& b, int n) {
            signal.next(n, b[0].data(), b[1].data());
            for (int i = 0; i < n; ++i, ++made) {
                if (made >= samples) b[0][i] = b[1][i] = 0;  // silence after the end, as a short read gives
            }
        };
        for (int i = 0; i < frames; ++i) {
            fill(main, MAIN);
            fill(next, T);
            const FrameEncoder frame(i, prev, main, next, bitrate, os);  // writes the frame
            std::swap(prev, next);
        }
        os.close();
    } catch (...) {
        std::fputs(ErrorReport::of(std::current_exception()).text().c_str(), stderr);
        return 1;
    }
    std::printf("frames=%d bitrate=%d\n", frames, bitrate);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3], argv[4]);
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "make-input") == 0) {
        const int bitrate = argc == 5 ? std::atoi(argv[4]) : 128;
        if (!ZarnHeader::isValidBitrate(bitrate)) return usage();
        return makeInput(argv[2], std::atof(argv[3]), bitrate);
    }
    return usage();
}
