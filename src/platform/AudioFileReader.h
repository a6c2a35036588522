#pragma once
// A reader of one kind of sound file, as the sound system tries them in turn.
// A reader that does not recognise its input answers absent (an empty result
// or a null stream) or throws UnsupportedAudioFileException; I/O errors of
// opening the input pass through.

#include "platform/AudioFileFormat.h"
#include "platform/AudioInputStream.h"
#include "platform/File.h"
#include "platform/URL.h"

#include <memory>
#include <optional>

namespace zarnv2 {

class AudioFileReader {
public:
    virtual ~AudioFileReader() = default;

    virtual std::optional<AudioFileFormat> getAudioFileFormat(InputStream& stream) = 0;
    virtual std::optional<AudioFileFormat> getAudioFileFormat(const File& file) = 0;
    virtual std::optional<AudioFileFormat> getAudioFileFormat(const URL& url) = 0;

    // The returned stream keeps its source alive.
    virtual std::shared_ptr<AudioInputStream> getAudioInputStream(std::shared_ptr<InputStream> stream) = 0;
    virtual std::shared_ptr<AudioInputStream> getAudioInputStream(const File& file) = 0;
    virtual std::shared_ptr<AudioInputStream> getAudioInputStream(const URL& url) = 0;
};

}  // namespace zarnv2
