#include "app/DecodeThread.h"

#include "app/WavWriter.h"
#include "codec/FFrameDecoder.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"

namespace zarnv2 {

namespace {
// PCM bytes that one frame adds to the output: 944 stereo 16-bit sample frames.
constexpr int64_t BYTES_PER_FRAME = int64_t{ZarnV2Format::newSamplesPerFrame} * 4;
// The bit reader takes the input one byte per call; this keeps the calls off the system.
constexpr int INPUT_BUFFER = 1 << 16;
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
    : d(std::move(d)), in(std::move(in)), out(std::move(out)) {}

void DecodeThread::stop(int) { stopped = true; }

void DecodeThread::run() {
    setPriority(MIN_PRIORITY);
    Streams s;
    try {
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
    d->finished();
    finished = true;
}

void DecodeThread::decodeFile(Streams& s) {
    s.file = std::make_unique<FileInputStream>(in);
    s.input = std::make_unique<BufferedInputStream>(*s.file, INPUT_BUFFER);
    const ZarnHeader header(*s.input);  // an invalid bitrate fails before the output is touched
    const int n = header.getFrameNumber();
    const int bitrate = header.getBitrate();
    Tails trans{};

    RandomAccessFile(out.getPath(), "rw").setLength(0);
    s.waos = std::make_unique<WavWriter>(out, BYTES_PER_FRAME * n);

    const int64_t t0 = currentTimeMillis();
    int64_t t = currentTimeMillis();
    int i = 0;
    while (i < n) {
        if (i % 10 == 0) {
            const int64_t e = currentTimeMillis() - t;
            t = currentTimeMillis();
            d->speed(speedText("Real-time decoding speed: ", jobSpeed(e, 10)));
        }
        d->progress(toInt(100.0 * i / n));
        const FFrameDecoder frame(i, trans, bitrate, *s.input, *s.waos);
        framesDecoded = ++i;
        if (stopped) break;
    }
    d->speed(speedText("Average decoding speed: ", jobSpeed(currentTimeMillis() - t0, i)));
}

}  // namespace zarnv2
