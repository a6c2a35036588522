// The WAV reader of the sound system over any file, its whole data read, as
// the encode job and the sample counts read it; and the same bytes through
// the reader's stream form.
//
// A file is refused as unsupported (or fails as an I/O error) or gives a PCM
// format and a stream of whole sample frames that never runs past the length
// its header declares and then stays ended. The file format agrees with the
// stream, the sample count follows from it, and the stream form reads the same
// bytes as the file form.

#include "FuzzSupport.h"

#include "jobs/PelmarSampleCounts.h"
#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"
#include "platform/SndfileAudioFileReader.h"

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

struct Sound {
    AudioFormat format;
    int64_t frames;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> readAll(AudioInputStream& ais) {
    static constexpr int lengths[] = {65536, 1, 4096, 3777};
    std::vector<uint8_t> data;
    std::vector<uint8_t> buf(65536);
    const int frameSize = ais.getFormat().getFrameSize();
    // A read may give nothing where the source's last bytes are no whole
    // frame, but not again and again.
    int idle = 0;
    for (int k = 0;; ++k) {
        const int r = ais.read(buf.data(), lengths[k % 4]);
        if (r < 0) break;
        FUZZ_CHECK(r % frameSize == 0, "a read that cuts a sample frame");
        data.insert(data.end(), buf.begin(), buf.begin() + r);
        idle = r > 0 ? 0 : idle + 1;
        FUZZ_CHECK(idle < 8, "a stream that gives nothing and does not end");
    }
    // (A read shorter than a frame gives 0, ended or not: these take frames.)
    for (int k = 0; k < 3; ++k) FUZZ_CHECK(ais.read(buf.data(), 65536) == -1, "the stream did not stay ended");
    return data;
}

template <typename Open>
std::optional<Sound> readSound(Open open) {
    std::shared_ptr<AudioInputStream> ais;
    if (!returns<UnsupportedAudioFileException, IOException>([&] { ais = open(); })) return std::nullopt;
    FUZZ_CHECK(ais != nullptr, "no stream and no failure");
    Sound s{ais->getFormat(), ais->getFrameLength(), readAll(*ais)};
    ais->close();
    const int frameSize = s.format.getFrameSize();
    FUZZ_CHECK(frameSize > 0 && frameSize == s.format.getChannels() * s.format.getSampleSizeInBits() / 8, "frame size");
    FUZZ_CHECK(s.frames >= 0, std::to_string(s.frames));
    FUZZ_CHECK(static_cast<int64_t>(s.data.size()) <= s.frames * frameSize, "more data than the header declares");
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenFiles files;
    const std::string path = scratch() + "input.wav";
    writeFile(path, data, size);
    const File file(path);

    const std::optional<Sound> sound = readSound([&] { return AudioSystem::getAudioInputStream(file); });
    FUZZ_CHECK(!sound || sound->data.size() <= size, "more data than the file has");

    std::optional<AudioFileFormat> fileFormat;
    returns<UnsupportedAudioFileException, IOException>([&] { fileFormat = AudioSystem::getAudioFileFormat(file); });
    FUZZ_CHECK(fileFormat.has_value() == sound.has_value(), "the file's format and its stream disagree");
    if (sound) {
        FUZZ_CHECK(fileFormat->getFormat() == sound->format, "the file's format differs from its stream's");
        FUZZ_CHECK(fileFormat->getFrameLength() == (sound->frames > INT32_MAX ? -1 : sound->frames), "frame length");
    }

    // The count fails only with the file (or with an overflow of its scaling).
    const int64_t samples = PelmarSampleCounts::getSampleNumber(file);
    FUZZ_CHECK(sound || samples == -1, "a sample count of " + std::to_string(samples) + " for a refused file");

    SndfileAudioFileReader reader;
    const std::optional<Sound> streamed = readSound([&] {
        return reader.getAudioInputStream(std::make_shared<ByteArrayInputStream>(std::vector<uint8_t>(data, data + size)));
    });
    FUZZ_CHECK(streamed.has_value() == sound.has_value(), "the stream form and the file form disagree");
    if (sound) {
        FUZZ_CHECK(streamed->format == sound->format && streamed->frames == sound->frames, "formats differ");
        FUZZ_CHECK(streamed->data == sound->data, "the stream form reads other bytes");
    }
    return 0;
}
