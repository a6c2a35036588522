#include "app/DecodeThread.h"

#include "app/FramePipeline.h"
#include "app/WavWriter.h"
#include "codec/FFrameDecoder.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"

#include <array>

namespace zarnv2 {

namespace {
// PCM bytes that one frame adds to the output: 944 stereo 16-bit sample frames.
constexpr int64_t BYTES_PER_FRAME = int64_t{ZarnV2Format::newSamplesPerFrame} * 4;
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

// What a run opens, closed on every way out.
struct DecodeThread::Streams {
    std::unique_ptr<FileInputStream> file;
    std::unique_ptr<BufferedInputStream> input;
    std::unique_ptr<WavWriter> waos;

    void close() {
        if (input) input->close();  // closes the file too
        if (waos) waos->close();
    }
};

std::shared_ptr<DecodeThread> DecodeThread::launch(std::shared_ptr<JobReport> d, File in, File out) {
    auto job = std::make_shared<DecodeThread>(std::move(d), std::move(in), std::move(out));
    job->start();
    return job;
}

DecodeThread::DecodeThread(std::shared_ptr<JobReport> d, File in, File out)
    : d(std::move(d)), in(std::move(in)), out(std::move(out)), files(JobFiles::claim(this->in, this->out)) {}

void DecodeThread::stop(int) { stopped = true; }

void DecodeThread::run() {
    setPriority(MIN_PRIORITY);
    Streams s;
    try {
        files.check();  // files another job has: refused before anything is touched
        decodeFile(s);
        s.close();
    } catch (...) {
        d->failed(std::current_exception());
        try {
            s.close();
        } catch (...) {
            // the failure that ended the run has been shown
        }
    }
    files.release();
    d->finished();
    finished = true;
}

void DecodeThread::decodeFile(Streams& s) {
    s.file = std::make_unique<FileInputStream>(in);
    s.input = std::make_unique<BufferedInputStream>(*s.file, INPUT_BUFFER);
    const ZarnHeader header(*s.input);  // an invalid bitrate fails before the output is touched
    const int n = header.getFrameNumber();
    const int bitrate = header.getBitrate();

    RandomAccessFile(out.getPath(), "rw").setLength(0);
    s.waos = std::make_unique<WavWriter>(out, BYTES_PER_FRAME * n);

    const int64_t t0 = currentTimeMillis();
    int64_t t = currentTimeMillis();
    int i = 0;
    if (n > 0) {
        // Frames are read here, decoded ahead on the workers and written here
        // in frame order. A frame fades with the tails the block before it
        // left (zero before the first), so a batch of frames needs no frame
        // but the one before it.
        FrameWorkers workers;
        Frames frames(workers, n, readFrame(*s.input, bitrate), decodeFrame(bitrate), BATCH, tailsBefore(bitrate));
        while (i < n) {
            if (i % 10 == 0) {
                const int64_t e = currentTimeMillis() - t;
                t = currentTimeMillis();
                d->speed(speedText("Real-time decoding speed: ", jobSpeed(e, 10)));
            }
            d->progress(toInt(100.0 * i / n));
            s.waos->write(frames.take(i).pcm.data(), FFrameDecoder::kFrameBytes);
            framesDecoded = ++i;
            if (stopped) break;
        }
    }
    d->speed(speedText("Average decoding speed: ", jobSpeed(currentTimeMillis() - t0, i)));
}

}  // namespace zarnv2
