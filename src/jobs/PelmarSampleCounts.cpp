// Each count answers a file it cannot count (an unreadable or damaged file, a
// division by zero: the program's own exceptions) with its own value instead
// of failing. Anything else (out of memory, say) is no answer about the file
// and goes on to the caller.

#include "jobs/PelmarSampleCounts.h"

#include "codec/ZarnV2Format.h"
#include "input/MP3Object.h"
#include "jobs/FileNames.h"
#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

namespace zarnv2 {

namespace {

// Audio bytes left in the stream, counted in 64 bits: a long WAV file holds
// more than an int can count.
int64_t audioBytes(AudioInputStream& ais) {
    const int64_t frames = ais.getFrameLength();
    if (frames == AudioSystem::NOT_SPECIFIED) return ais.available();
    return frames * ais.getFormat().getFrameSize();
}

// The WAV count before it is widened: bytes per channel, per sample, times the
// whole factor that brings the rate to 44100 Hz (0 above 44100 Hz).
int64_t sampleFrames(const File& f) {
    const std::shared_ptr<AudioInputStream> ais = AudioSystem::getAudioInputStream(f);
    const AudioFormat format = ais->getFormat();
    int64_t n = audioBytes(*ais);
    n = checkedDiv(n, int64_t{format.getChannels()});
    n = checkedDiv(n, int64_t{format.getSampleSizeInBits() / 8});
    const int64_t k = toInt(static_cast<float>(ZarnV2Format::sampleRate) / format.getFrameRate());
    int64_t scaled = 0;
    if (__builtin_mul_overflow(n, k, &scaled)) throw ArithmeticException("sample count overflow");
    ais->close();
    return scaled;
}

}  // namespace

int64_t PelmarSampleCounts::getSampleNumber(const File& f) {
    try {
        return sampleFrames(f);
    } catch (const Exception&) {
        return -1;
    }
}

int64_t PelmarSampleCounts::getMp3SampleNumber(const File& f) {
    try {
        const MP3Object entry(f.getPath());  // prints its own error line when it fails
        return toLong(static_cast<double>(entry.getPlaytimeMillis()) * 44.1);
    } catch (const Exception&) {
        return 0;
    }
}

int64_t PelmarSampleCounts::getByteNumber(const File& f) {
    try {
        const std::shared_ptr<AudioInputStream> ais = AudioSystem::getAudioInputStream(f);
        const int64_t n = audioBytes(*ais);
        ais->close();
        return n;
    } catch (const Exception&) {
        return -1;
    }
}

int64_t PelmarSampleCounts::getLength(const File& f) {
    try {
        FileInputStream in(f);
        const int64_t n = in.available();
        in.close();
        return n;
    } catch (const Exception&) {
        return 0;
    }
}

int64_t PelmarSampleCounts::getInputSampleNumber(const File& f) {
    return FileNames::getExtension(&f) == "wav" ? getSampleNumber(f) : getMp3SampleNumber(f);
}

int PelmarSampleCounts::getFrameNumber(const File& f) { return ZarnV2Format::frameCount(getInputSampleNumber(f)); }

}  // namespace zarnv2
