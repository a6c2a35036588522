#include "jobs/DecodeThread.h"

#include "codec/FFrameDecoder.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "jobs/FramePipeline.h"
#include "jobs/WavWriter.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"

#include <array>

namespace zarnv2 {

namespace {
// The bit reader takes the input one byte per call; this keeps the calls off the system.
constexpr int INPUT_BUFFER = 1 << 16;
// Frames handed to a worker at a time: enough work to be worth waking it.
constexpr int BATCH = 64;
// One frame between the stages: its bytes as read, then its output.
struct DecodedFrame {
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 4 * ZarnV2Format::tailleBloc> pcm;
};
using Frames = FramePipeline<DecodedFrame, Tails>;

// A frame is nbOctets bytes; bytes the file no longer has read as zero bits.
Frames::Read readFrame(InputStream& in, int bitrate) {
    const int size = ZarnV2Format::nbOctets(bitrate);
    return [&in, size](int, DecodedFrame& f) {
        f.bytes.assign(static_cast<size_t>(size), 0);
        readFully(in, f.bytes.data(), size);
    };
}

void decodeBlock(const std::vector<uint8_t>& bytes, int bitrate, FFrameDecoder::Block& s) {
    ByteArrayInputStream in(bytes);
    BitReader br(in, static_cast<int>(bytes.size()));
    FFrameDecoder::decodeBlock(br, bitrate, s);
}

// The whole frame on a worker: the tails of the frame before are the carry.
Frames::Work decodeFrame(int bitrate) {
    return [bitrate](DecodedFrame& f, Tails& trans) {
        FFrameDecoder::Block s;
        decodeBlock(f.bytes, bitrate, s);
        FFrameDecoder::finishBlock(s, trans, f.pcm.data());
    };
}

// A batch's first tails: those of the frame before it, decoded once more.
Frames::Prime tailsBefore(int bitrate) {
    return [bitrate](const DecodedFrame& previous, Tails& trans) {
        FFrameDecoder::Block s;
        decodeBlock(previous.bytes, bitrate, s);
        FFrameDecoder::keepTails(s, trans);
    };
}

}  // namespace

std::shared_ptr<DecodeThread> DecodeThread::launch(std::shared_ptr<JobReport> d, File in, File out) {
    auto job = std::make_shared<DecodeThread>(std::move(d), std::move(in), std::move(out));
    job->start();
    return job;
}

DecodeThread::DecodeThread(std::shared_ptr<JobReport> d, File in, File out)
    : Job(std::move(d), std::move(in), std::move(out)) {}

DecodeThread::~DecodeThread() = default;

// The input (its buffer closes the file), then the WAV writer.
std::exception_ptr DecodeThread::closeStreams() {
    const std::exception_ptr first = closeEach({[this] { if (input_) input_->close(); },
                                                [this] { if (waos) waos->close(); }});
    input_.reset();
    file_.reset();
    waos.reset();
    return first;
}

void DecodeThread::work() {
    file_ = std::make_unique<FileInputStream>(in);
    input_ = std::make_unique<BufferedInputStream>(*file_, INPUT_BUFFER);
    const ZarnHeader header(*input_);  // an invalid bitrate fails before the output is touched
    const int n = header.getFrameNumber();
    const int bitrate = header.getBitrate();

    RandomAccessFile(out.getPath(), "rw").setLength(0);
    waos = std::make_unique<WavWriter>(out, int64_t{FFrameDecoder::kFrameBytes} * n);

    FrameProgress progress(*report, "decoding", n);
    int i = 0;
    if (n > 0) {
        // Frames are read here, decoded ahead on the workers and written here
        // in frame order. A frame fades with the tails the block before it
        // left (zero before the first), so a batch of frames needs no frame
        // but the one before it.
        FrameWorkers workers;
        Frames frames(workers, n, readFrame(*input_, bitrate), decodeFrame(bitrate), BATCH, tailsBefore(bitrate));
        while (i < n) {
            progress.before(i);
            waos->write(frames.take(i).pcm.data(), FFrameDecoder::kFrameBytes);
            framesDone = ++i;
            if (stopped) break;
        }
    }
    progress.end(i);
}

}  // namespace zarnv2
