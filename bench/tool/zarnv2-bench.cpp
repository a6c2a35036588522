// The file-level benchmark and test tool. No window is opened.
//
//   zarnv2-bench decode IN.zarnv2 OUT.wav
//       runs the decode job.
//   zarnv2-bench encode IN OUT.zarnv2 KBPS
//       runs the encode job (IN a WAV file, or anything else read as MP3).
//
// The last line is "frames=N seconds=S speed=X" (S the wall time of the job,
// X the average real-time factor). A failure prints the error dialog's text
// to stderr and exits with 1.

#include "app/ConsoleJobReport.h"
#include "app/DecodeThread.h"
#include "app/EncodeThread.h"
#include "codec/ZarnV2Format.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace zarnv2;

namespace {

int usage() {
    std::fputs("usage: zarnv2-bench decode IN.zarnv2 OUT.wav\n"
               "       zarnv2-bench encode IN OUT.zarnv2 KBPS\n",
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
    auto report = std::make_shared<ConsoleJobReport>();
    return timed(
        report, [&] { return EncodeThread::launch(report, File(in), File(out), bitrate); },
        [](const EncodeThread& job) { return job.getFramesEncoded(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3], argv[4]);
    return usage();
}
