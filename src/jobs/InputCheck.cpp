/*
 * Decides whether a format can be encoded and words the refusal. require throws the text that
 * refusal builds; refusal asks accepted first and describes the format only when that says no.
 * formatOf opens a file just to learn its format, choosing the reader by extension as the encode
 * job does.
 */
#include "jobs/InputCheck.h"

#include "input/MP3InputStream.h"
#include "jobs/FileNames.h"
#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"
#include "platform/NumberText.h"
#include "platform/Throwable.h"

#include <cmath>

namespace zarnv2 {

namespace {

std::string rateText(float rate) {
    // A whole rate prints without decimals: 44100.0f gives "44100 Hz", while 11025.5f keeps its
    // fraction.
    if (rate == std::floor(rate)) return std::to_string(static_cast<int64_t>(rate)) + " Hz";
    return toDecimalText(rate) + " Hz";
}

std::string encodingText(const AudioFormat& format) {
    const AudioFormat::Encoding& e = format.getEncoding();
    // Signed PCM matches none of the tests below and stays plain "PCM", as does an encoding they
    // don't list.
    std::string text = "PCM";
    if (e == AudioFormat::Encoding::PCM_UNSIGNED) text = "unsigned PCM";
    if (e == AudioFormat::Encoding::PCM_FLOAT) text = "floating-point";
    if (e == AudioFormat::Encoding::ULAW) text = "u-law";
    if (e == AudioFormat::Encoding::ALAW) text = "A-law";
    // Byte order means nothing for samples of one byte, so it is named only above 8 bits.
    if (format.isBigEndian() && format.getSampleSizeInBits() > 8) text += " big-endian";
    return text;
}

std::string channelsText(int channels) {
    if (channels == 1) return "mono";
    if (channels == 2) return "stereo";
    return std::to_string(channels) + " channels";
}

bool accepted(const AudioFormat& f) {
    const float rate = f.getSampleRate();
    // The rates are compared exactly: 44099.0f is refused, however close.
    return f.getEncoding() == AudioFormat::Encoding::PCM_SIGNED && f.getSampleSizeInBits() == 16 && !f.isBigEndian() &&
           (f.getChannels() == 1 || f.getChannels() == 2) && (rate == 44100.0f || rate == 22050.0f);
}

}  // namespace

std::string InputCheck::describe(const AudioFormat& format) {
    return rateText(format.getSampleRate()) + ", " + std::to_string(format.getSampleSizeInBits()) + "-bit " +
           encodingText(format) + ", " + channelsText(format.getChannels());
}

std::optional<std::string> InputCheck::refusal(const File& in, const AudioFormat& format) {
    if (accepted(format)) return std::nullopt;
    return "Cannot encode " + in.getPath() + ": " + describe(format) +
           ". The encoder takes WAV or MP3 input of 16-bit PCM, mono or stereo, at 44100 Hz or 22050 Hz.";
}

void InputCheck::require(const File& in, const AudioFormat& format) {
    if (const std::optional<std::string> why = refusal(in, format)) throw UnsupportedAudioFileException(*why);
}

std::optional<AudioFormat> InputCheck::formatOf(const File& in) {
    try {
        if (FileNames::getExtension(&in) == "wav") {
            const std::shared_ptr<AudioInputStream> wav = AudioSystem::getAudioInputStream(in);
            AudioFormat format = wav->getFormat();
            wav->close();
            return format;
        }
        MP3InputStream mp3(std::make_shared<FileInputStream>(in));
        return mp3.getFormat();
    } catch (...) {
        // Any failure to open or parse the file ends here, so callers see an empty result and no
        // exception.
        return std::nullopt;
    }
}

}  // namespace zarnv2
