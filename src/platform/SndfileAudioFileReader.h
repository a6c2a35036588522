#pragma once
// The sound system's reader for uncompressed sound files (WAV, AIFF, AU and the
// other containers libsndfile parses). libsndfile reads the header and finds
// the data; the stream hands out the data bytes exactly as the file stores them.

#include "platform/AudioFileReader.h"

namespace zarnv2 {

class SndfileAudioFileReader : public AudioFileReader {
public:
    std::optional<AudioFileFormat> getAudioFileFormat(InputStream& stream) override;
    std::optional<AudioFileFormat> getAudioFileFormat(const File& file) override;
    std::optional<AudioFileFormat> getAudioFileFormat(const URL& url) override;

    std::shared_ptr<AudioInputStream> getAudioInputStream(std::shared_ptr<InputStream> stream) override;
    std::shared_ptr<AudioInputStream> getAudioInputStream(const File& file) override;
    std::shared_ptr<AudioInputStream> getAudioInputStream(const URL& url) override;
};

}  // namespace zarnv2
