// The whole decode job over any .zarnv2 file into a WAV file, as the decoder
// tab runs it. The header's frame count is bounded (taken modulo 71 when it
// is larger) so that a run stays short; everything else is the input's.
//
// The job ends once, reporting at most one failure: an invalid header before
// the output is touched, a damaged frame as an index out of range. The WAV's
// sizes match its bytes, and its samples are those the frame decoder gives
// frame by frame with carried tails.

#include "FuzzSupport.h"

#include "codec/FFrameDecoder.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "jobs/DecodeThread.h"
#include "jobs/WavWriter.h"
#include "platform/FileStreams.h"

#include <cstring>
#include <mutex>

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

constexpr int32_t kMaxFrames = 70;  // past the first batch of the job's pipeline

class Recorder : public JobReport {
public:
    void progress(int percent) override {
        FUZZ_CHECK(percent >= 0 && percent < 100, std::to_string(percent));
    }
    void speed(const std::string& text) override { FUZZ_CHECK(text.back() == 'x', text); }
    void failed(std::exception_ptr e) override {
        std::lock_guard<std::mutex> lock(m);
        FUZZ_CHECK(!failure, "a second failure reported");
        failure = e;
    }
    void finished() override {
        std::lock_guard<std::mutex> lock(m);
        ++ends;
    }
    std::mutex m;
    std::exception_ptr failure;
    int ends = 0;
};

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}

// The samples of the first `frames` frames as the frame decoder gives them
// one by one, and the number of frames it decoded before a damaged one.
int referenceDecode(const std::vector<uint8_t>& file, int bitrate, int frames, std::vector<uint8_t>& pcm) {
    ByteArrayInputStream in(std::vector<uint8_t>(file.begin() + std::min<size_t>(file.size(), 8), file.end()));
    ByteArrayOutputStream out;
    Tails tails{};
    int i = 0;
    for (; i < frames; ++i) {
        if (!returns<IndexOutOfBoundsException>([&] { FFrameDecoder(i, tails, bitrate, in, out); })) break;
    }
    pcm = out.toByteArray();
    return i;
}

void checkWav(const std::vector<uint8_t>& wav, int frames) {
    if (frames == 0) {
        FUZZ_CHECK(wav.empty(), "a WAV without data has a header");
        return;
    }
    const size_t size = WavWriter::HEADER_SIZE + size_t{FFrameDecoder::kFrameBytes} * static_cast<size_t>(frames);
    FUZZ_CHECK(wav.size() == size, std::to_string(wav.size()) + " bytes for " + std::to_string(frames) + " frames");
    const std::array<uint8_t, WavWriter::HEADER_SIZE> header = WavWriter::header(static_cast<int64_t>(size) - 46);
    FUZZ_CHECK(std::equal(header.begin(), header.end(), wav.begin()), "a header that does not match the data");
    FUZZ_CHECK(le32(wav, 4) == size - 8 && le32(wav, 42) == size - 46, "sizes that do not match the bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenFiles files;
    std::vector<uint8_t> file(data, data + size);
    if (file.size() >= 4) {
        int32_t n = static_cast<int32_t>((uint32_t{file[0]} << 24) | (file[1] << 16) | (file[2] << 8) | file[3]);
        if (n > kMaxFrames) n %= kMaxFrames + 1;
        for (int k = 0; k < 4; ++k) file[static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint32_t>(n) >> (24 - 8 * k));
    }
    const std::string in = scratch() + "in.zarnv2";
    const std::string out = scratch() + "out.wav";
    writeFile(in, file);
    const std::vector<uint8_t> untouched = {'o', 'l', 'd'};
    writeFile(out, untouched);

    auto report = std::make_shared<Recorder>();
    const auto job = DecodeThread::launch(report, File(in), File(out));
    job->join();
    FUZZ_CHECK(report->ends == 1 && job->isFinished(), "the job did not end once");
    const std::vector<uint8_t> wav = readFile(out);

    ByteArrayInputStream headerBytes(file);
    ZarnHeader header(0, 0);
    if (!returns<InvalidZarnHeaderException>([&] { header.read(headerBytes); })) {
        FUZZ_CHECK(report->failure && isA<InvalidZarnHeaderException>(report->failure), "an invalid header not shown");
        FUZZ_CHECK(wav == untouched, "the output touched for an invalid header");
        return 0;
    }
    const int declared = std::max(0, header.getFrameNumber());
    std::vector<uint8_t> pcm;
    const int good = referenceDecode(file, header.getBitrate(), declared, pcm);
    const int decoded = job->getFramesDecoded();
    if (report->failure) {
        if (!isA<IndexOutOfBoundsException>(report->failure)) unexpected(report->failure);
        FUZZ_CHECK(good < declared, "the job failed on frames the decoder takes");
    }
    FUZZ_CHECK(decoded == good, std::to_string(decoded) + " frames decoded, the decoder takes " + std::to_string(good));
    checkWav(wav, decoded);
    FUZZ_CHECK(decoded == 0 || std::equal(pcm.begin(), pcm.end(), wav.begin() + WavWriter::HEADER_SIZE),
               "samples that differ from the frame decoder's");
    return 0;
}
