#pragma once
// The sound system: the installed audio file readers, tried in turn.

#include "platform/AudioFileReader.h"

#include <memory>
#include <vector>

namespace zarnv2 {

using AudioFileReaders = std::vector<std::shared_ptr<AudioFileReader>>;

class AudioSystem {
public:
    static constexpr int NOT_SPECIFIED = -1;

    // The installed readers: libsndfile's.
    static const AudioFileReaders& getAudioFileReaders();

    // The first reader that recognises the file answers; a reader that does not
    // is skipped; none at all is UnsupportedAudioFileException. I/O errors
    // (a missing file among them) pass through.
    static AudioFileFormat getAudioFileFormat(const File& file);
    static std::shared_ptr<AudioInputStream> getAudioInputStream(const File& file);

    // The same over the given readers.
    static AudioFileFormat getAudioFileFormat(const File& file, const AudioFileReaders& readers);
    static std::shared_ptr<AudioInputStream> getAudioInputStream(const File& file, const AudioFileReaders& readers);
};

}  // namespace zarnv2
