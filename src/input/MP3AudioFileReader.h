#pragma once
// An audio file reader for MP3, in the form of the sound system's reader
// service: the file type MP3 with the decoded PCM format, or a PCM stream over
// an MP3InputStream. The stream forms never throw: a file they cannot read is
// absent, with the failure's call stack printed on standard error.

#include "platform/AudioFileReader.h"

namespace zarnv2 {

class MP3AudioFileReader : public AudioFileReader {
public:
    std::shared_ptr<AudioInputStream> getAudioInputStream(const URL& url) override;
    std::shared_ptr<AudioInputStream> getAudioInputStream(std::shared_ptr<InputStream> stream) override;
    // The file stays open with the returned stream; the decoding library
    // closes it at the end of the MP3 stream.
    std::shared_ptr<AudioInputStream> getAudioInputStream(const File& file) override;
    std::optional<AudioFileFormat> getAudioFileFormat(const URL& url) override;
    // The given stream is read, not closed.
    std::optional<AudioFileFormat> getAudioFileFormat(InputStream& stream) override;
    std::optional<AudioFileFormat> getAudioFileFormat(const File& file) override;

    // Closes a present stream; an I/O error of the close is ignored.
    static void close(InputStream* stream);
};

}  // namespace zarnv2
