// The file-level benchmark and test tool. No window is opened.
//
//   zarnv2-bench decode IN.zarnv2 OUT.wav
//       runs the decode job; the last line is "frames=N seconds=S speed=X"
//       (S the wall time of the job, X the average real-time factor). A
//       failure prints the error dialog's text to stderr and exits with 1.

#include "app/ConsoleJobReport.h"
#include "app/DecodeThread.h"
#include "codec/ZarnV2Format.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace zarnv2;

namespace {

int usage() {
    std::fputs("usage: zarnv2-bench decode IN.zarnv2 OUT.wav\n", stderr);
    return 2;
}

int decode(const std::string& in, const std::string& out) {
    auto report = std::make_shared<ConsoleJobReport>();
    const auto start = std::chrono::steady_clock::now();
    auto job = DecodeThread::launch(report, File(in), File(out));
    job->join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (report->hasFailed()) return 1;
    const int frames = job->getFramesDecoded();
    const double audioSeconds =
        static_cast<double>(frames) * ZarnV2Format::newSamplesPerFrame / ZarnV2Format::sampleRate;
    std::printf("frames=%d seconds=%.4f speed=%.1f\n", frames, seconds, audioSeconds / seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    return usage();
}
