// The decode job's WAV output after real write failures. The real tool
// (zarnv2-bench decode) runs as a child process: once under a file-size limit
// (a disk that fills), once with a shim that fails one write (an I/O error
// that goes away). Afterwards the file's RIFF and data sizes describe exactly
// what it holds, and what it holds is the start of a clean decode.

#include "jobs/DecodeThread.h"
#include "jobs/EncodeThread.h"
#include "support/RecordingJobReport.h"
#include "support/TempDir.h"
#include "support/WavFixture.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>

extern char** environ;

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

constexpr int64_t HEADER = 46;
constexpr int64_t PCM_PER_FRAME = 3776;

struct Outcome {
    int status = -1;  // the exit status, -1 when the child did not exit
    std::string err;  // what it wrote to standard error
};

// Runs `zarnv2-bench decode in out` with extra environment entries and, when
// given, a limit on the size of the files it writes.
Outcome decodeInChild(const std::string& in, const std::string& out, const std::string& errFile,
                      std::vector<std::string> env, std::optional<rlim_t> fileSizeLimit) {
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(entry);
    }
    // A sanitizer runtime wants to come first; the shim comes before it here.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string tool = ZARNV2_BENCH_TOOL, verb = "decode", a = in, b = out;
    char* argv[] = {tool.data(), verb.data(), a.data(), b.data(), nullptr};

    const pid_t pid = ::fork();
    if (pid == 0) {  // only async-signal-safe calls from here on
        const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
        if (fileSizeLimit) {
            const rlimit r{*fileSizeLimit, *fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    const std::vector<uint8_t> err = readBytes(errFile);
    return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, std::string(err.begin(), err.end())};
}

class WavFault : public ::testing::Test {
protected:
    void SetUp() override {
        // 300 frames of music: 1.1 MB of PCM, several of the writer's buffers.
        writeWav(dir.file("music.wav"), 2, 44100, musicLike(944 * 299, 2));
        auto report = std::make_shared<RecordingJobReport>();
        EncodeThread::launch(report, File(dir.file("music.wav")), File(in), 192)->join();
        DecodeThread::launch(report, File(in), File(dir.file("clean.wav")))->join();
        ASSERT_TRUE(report->eventsStartingWith("failed").empty());
        clean = readBytes(dir.file("clean.wav"));
        ASSERT_EQ(clean.size(), static_cast<size_t>(HEADER + 300 * PCM_PER_FRAME));
    }

    // The output holds a header whose sizes are what follows it, in whole
    // sample frames, and those bytes are the clean decode's first ones.
    // Returns the data length.
    int64_t expectHonestPrefix() {
        const std::vector<uint8_t> bytes = readBytes(out);
        if (bytes.empty()) return 0;  // no header at all: no WAV
        EXPECT_GE(bytes.size(), static_cast<size_t>(HEADER));
        if (bytes.size() < static_cast<size_t>(HEADER)) return 0;
        const auto data = static_cast<int64_t>(bytes.size()) - HEADER;
        EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(le32(bytes, 42), static_cast<uint32_t>(data));
        EXPECT_EQ(data % 4, 0);
        EXPECT_TRUE(std::equal(bytes.begin() + 8, bytes.begin() + 42, clean.begin() + 8));
        EXPECT_TRUE(std::equal(bytes.begin() + HEADER, bytes.end(), clean.begin() + HEADER));
        SF_INFO info{};
        SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
        EXPECT_NE(f, nullptr) << sf_strerror(nullptr);
        if (f) {
            EXPECT_EQ(info.frames, data / 4);
            sf_close(f);
        }
        return data;
    }

    TempDir dir;
    std::string in = dir.file("music.zarnv2");
    std::string out = dir.file("music.decoded.wav");
    std::string err = dir.file("stderr.txt");
    std::vector<uint8_t> clean;
};

}  // namespace

TEST_F(WavFault, DiskThatFillsMidDecodeLeavesAnHonestFile) {
    // Limits within the second of the writer's buffers (not on a sample
    // frame), and one where not even the header fits.
    for (const rlim_t limit : {rlim_t{HEADER + 100 * PCM_PER_FRAME + 1233}, rlim_t{30}}) {
        const Outcome o = decodeInChild(in, out, err, {}, limit);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.err.rfind("IOException File too large\n", 0), 0u) << o.err;
        const int64_t data = expectHonestPrefix();
        if (limit > HEADER) {
            EXPECT_EQ(data, (static_cast<int64_t>(limit) - HEADER) / 4 * 4);  // every whole sample frame kept
        } else {
            EXPECT_EQ(readBytes(out).size(), 0u) << limit;
        }
    }
}

TEST_F(WavFault, WriteThatFailsOnceIsNotRepeated) {
    const int64_t failAt = 2 * (1 << 18);  // the third of the writer's buffers
    const Outcome o = decodeInChild(in, out, err,
                                    {std::string("LD_PRELOAD=") + ZARNV2_WRITE_FAULT_SHIM,
                                     "ZARNV2_FAIL_WRITE_PATH=" + out, "ZARNV2_FAIL_WRITE_AT=" + std::to_string(failAt)},
                                    std::nullopt);
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err.rfind("IOException Input/output error\n", 0), 0u) << o.err;
    // Everything before the failed write, and nothing of it or after it.
    const int64_t data = expectHonestPrefix();
    EXPECT_GE(HEADER + data, failAt);
    EXPECT_LT(HEADER + data, failAt + (1 << 18));
    EXPECT_EQ(data % PCM_PER_FRAME, 0);
}
