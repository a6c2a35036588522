#pragma once
// What the encoder takes: 16-bit PCM, mono or stereo, at 44100 Hz, or at
// 22050 Hz with every sample frame doubled, from a WAV or an MP3 file. Any
// other input would come out at the wrong speed or as noise: it is refused
// before the output is touched, and the encoder tab does not offer it.

#include "platform/AudioFormat.h"
#include "platform/File.h"

#include <optional>
#include <string>

namespace zarnv2 {

class InputCheck {
public:
    // Why input of this format cannot be encoded, naming the file, the
    // format and what the encoder takes; none when it can be.
    static std::optional<std::string> refusal(const File& in, const AudioFormat& format);
    // UnsupportedAudioFileException with the refusal's text.
    static void require(const File& in, const AudioFormat& format);
    // The format the encode job reads the file in: a "wav" file through the
    // sound system, anything else as MP3. None when it cannot be read (the
    // job then reports why).
    static std::optional<AudioFormat> formatOf(const File& in);
    // Rate, sample size and channels, as in "48000 Hz, 24-bit PCM, stereo".
    static std::string describe(const AudioFormat& format);
    // Input at 22050 Hz is read with each sample frame twice.
    static bool doubled(const AudioFormat& format) { return format.getSampleRate() == 22050.0f; }
};

}  // namespace zarnv2
