#include "jobs/EncodeThread.h"

#include "codec/FrameEncoder.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "input/MP3AudioInputStream.h"
#include "input/MP3InputStream.h"
#include "jobs/FileNames.h"
#include "jobs/FramePipeline.h"
#include "jobs/InputCheck.h"
#include "jobs/PelmarSampleCounts.h"
#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

namespace {
// Frames handed to a worker at a time: enough work to be worth waking it.
constexpr int BATCH = 32;

// One frame between the stages: its block's input bytes (the previous tail,
// the 864 new sample frames and the next tail, one after the other), then
// the frame coded from them.
struct EncodedFrame {
    int index = 0;
    std::vector<uint8_t> block;
    ByteArrayOutputStream frame;
};
using Frames = FramePipeline<EncodedFrame>;

Frames::Work encodeFrame(int bitrate, int channels) {
    return [bitrate, channels](EncodedFrame& f, NoCarry&) {
        f.frame.reset();
        const FrameEncoder encoder(f.index, f.block.data(), channels, bitrate, f.frame);
    };
}
}  // namespace

// What a run opens: the input (a WAV stream of the sound system, or the MP3
// chain over a file stream) and the output file, closed on every way out.
class EncodeThread::Streams {
public:
    Streams(File out, int bitrate) : out_(std::move(out)), bitrate_(bitrate) {}

    // Anything but a "wav" extension is read as MP3. A file that cannot be
    // started as MP3 fails here with the decoder's own message.
    void openInput(const File& in) {
        if (FileNames::getExtension(&in) == "wav") {
            wav_ = AudioSystem::getAudioInputStream(in);
            // 22050 Hz is doubled as MP3 input is, by the same reader.
            if (InputCheck::doubled(wav_->getFormat())) mp3_ = std::make_unique<MP3AudioInputStream>(wav_);
            return;
        }
        file_ = std::make_shared<FileInputStream>(in);
        auto decoded = std::make_shared<MP3InputStream>(file_);
        auto pcm = std::make_shared<AudioInputStream>(decoded, decoded->getFormat(), AudioSystem::NOT_SPECIFIED);
        mp3_ = std::make_unique<MP3AudioInputStream>(std::move(pcm));
    }

    const AudioFormat& format() const { return mp3_ ? mp3_->getFormat() : wav_->getFormat(); }

    // Fills b[off .. off+len) with the next bytes of the input. The
    // rate-doubling reader (all MP3 input, 22050 Hz WAV input) always fills
    // the whole request; the WAV stream is read until the request is filled or
    // the input ends, and what it does not give is zero (silence).
    void read(std::vector<uint8_t>& b, size_t off, size_t len) {
        if (mp3_) {
            mp3_->read(b, static_cast<int>(off), static_cast<int>(len));
            return;
        }
        const size_t got = static_cast<size_t>(std::max(readFully(*wav_, b.data() + off, static_cast<int>(len)), 0));
        std::fill(b.begin() + static_cast<std::ptrdiff_t>(off + got), b.begin() + static_cast<std::ptrdiff_t>(off + len), uint8_t{0});
    }

    // Replaces the output file with the header of `frames` frames. The file
    // stream, buffered inside, is what the frame encoder writes to.
    OutputStream& createOutput(int frames) {
        output_ = std::make_unique<FileOutputStream>(out_);
        ZarnHeader(frames, bitrate_).write(*output_);
        declared_ = frames;
        return *output_;
    }

    // Closes the input, then the output, and mends the frame count; the first
    // failure among them.
    std::exception_ptr close() {
        const std::exception_ptr first = Job::closeEach({[this] { if (mp3_) mp3_->close(); },
                                                         [this] { if (file_) file_->close(); },
                                                         [this] { if (wav_) wav_->close(); },
                                                         [this] { if (output_) output_->close(); },
                                                         [this] { if (declared_) mendFrameCount(); }});
        mp3_.reset();
        file_.reset();
        wav_.reset();
        output_.reset();
        declared_.reset();
        return first;
    }

private:
    // A file that ended early (stopped, or failed after its header) declares
    // only the complete frames it holds, so that players see its real length.
    // A complete file already does, and is left untouched.
    void mendFrameCount() {
        const int64_t length = out_.length();
        if (length < ZarnHeader::SIZE) return;
        const int64_t frames = checkedDiv(length - ZarnHeader::SIZE, int64_t{ZarnV2Format::nbOctets(bitrate_)});
        const int complete = toInt(static_cast<double>(frames));
        if (complete == *declared_) return;
        ByteArrayOutputStream header;
        ZarnHeader(complete, bitrate_).write(header);
        RandomAccessFile file(out_.getPath(), "rw");
        file.write(header.toByteArray().data(), static_cast<int>(header.size()));
        file.close();
    }

    File out_;
    int bitrate_;
    std::shared_ptr<FileInputStream> file_;
    std::unique_ptr<MP3AudioInputStream> mp3_;  // over the MP3 chain, or over wav_ at 22050 Hz
    std::shared_ptr<AudioInputStream> wav_;
    std::unique_ptr<FileOutputStream> output_;
    std::optional<int> declared_;
};

std::shared_ptr<EncodeThread> EncodeThread::launch(std::shared_ptr<JobReport> e, File in, File out, int bitrate) {
    auto job = std::make_shared<EncodeThread>(std::move(e), std::move(in), std::move(out), bitrate);
    job->start();
    return job;
}

EncodeThread::EncodeThread(std::shared_ptr<JobReport> e, File in, File out, int bitrate)
    : Job(std::move(e), std::move(in), std::move(out)), bitrate(bitrate), streams_(std::make_unique<Streams>(this->out, bitrate)) {}

EncodeThread::~EncodeThread() = default;

std::exception_ptr EncodeThread::closeStreams() { return streams_->close(); }

void EncodeThread::work() {
    Streams& s = *streams_;
    s.openInput(in);
    InputCheck::require(in, s.format());  // before the output is touched
    const int channels = s.format().getChannels();
    const int frames = PelmarSampleCounts::getFrameNumber(in);
    OutputStream& output = s.createOutput(frames);

    FrameWorkers workers;  // started before the clock: frame 0's time is its reads only
    FrameProgress progress(*report, "encoding", frames);
    int64_t firstRead = currentTimeMillis();  // when frame 0's input had been read
    const size_t tailBytes = 2 * static_cast<size_t>(channels) * ZarnV2Format::tailleTransition;
    const size_t mainBytes = 2 * static_cast<size_t>(channels) * ZarnV2Format::mainSamples;
    // The input is read here in frame order, its frames are coded ahead on
    // the workers, and written here in frame order: a frame's block is input
    // bytes only (the previous tail is the previous block's next tail), so
    // frames need nothing from each other.
    std::vector<uint8_t> prev(tailBytes, 0);  // the previous tail of the first block is silence
    const auto read = [&s, &prev, &firstRead, tailBytes, mainBytes](int i, EncodedFrame& f) {
        f.index = i;
        f.block.resize(tailBytes + mainBytes + tailBytes);
        std::copy(prev.begin(), prev.end(), f.block.begin());
        s.read(f.block, tailBytes, mainBytes);
        s.read(f.block, tailBytes + mainBytes, tailBytes);
        std::copy_n(f.block.end() - static_cast<std::ptrdiff_t>(tailBytes), tailBytes, prev.begin());
        if (i == 0) firstRead = currentTimeMillis();
    };
    Frames pipeline(workers, frames, read, encodeFrame(bitrate, channels), BATCH);
    int i = 0;
    while (i < frames) {
        if (stopped) {
            if (i > UNSTOPPABLE_FRAMES) break;
            stopped = false;
        }
        // A failure to read frame i's input shows here, before its progress.
        const EncodedFrame& f = pipeline.take(i);
        // Frame 0 is timed to the end of its own reads, not of the read-ahead.
        progress.before(i, i == 0 ? std::optional<int64_t>(firstRead) : std::nullopt);
        output.write(f.frame.toByteArray());
        framesDone = ++i;
    }
    progress.end(i);
}

}  // namespace zarnv2
