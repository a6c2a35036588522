/*
 * Asks the readers in list order for a file's format or stream and returns the first real answer.
 * The calls without a reader list pass the installed one to those with it, and both lookups throw
 * when the list runs out.
 */
#include "platform/AudioSystem.h"

#include "platform/SndfileAudioFileReader.h"
#include "platform/Throwable.h"

namespace zarnv2 {

const AudioFileReaders& AudioSystem::getAudioFileReaders() {
    // Built once, on first use, even when several threads arrive together; the returned reference
    // stays valid until the program's statics are destroyed.
    static const AudioFileReaders readers{std::make_shared<SndfileAudioFileReader>()};
    return readers;
}

AudioFileFormat AudioSystem::getAudioFileFormat(const File& file) {
    return getAudioFileFormat(file, getAudioFileReaders());
}

std::shared_ptr<AudioInputStream> AudioSystem::getAudioInputStream(const File& file) {
    return getAudioInputStream(file, getAudioFileReaders());
}

AudioFileFormat AudioSystem::getAudioFileFormat(const File& file, const AudioFileReaders& readers) {
    for (const auto& reader : readers) {
        // The try sits inside the loop so that one reader's refusal does not end the search.
        try {
            if (std::optional<AudioFileFormat> format = reader->getAudioFileFormat(file)) return *format;
        } catch (const UnsupportedAudioFileException&) {
        }
    }
    throw UnsupportedAudioFileException("file is not a supported file type");
}

std::shared_ptr<AudioInputStream> AudioSystem::getAudioInputStream(const File& file, const AudioFileReaders& readers) {
    for (const auto& reader : readers) {
        try {
            if (std::shared_ptr<AudioInputStream> stream = reader->getAudioInputStream(file)) return stream;
        } catch (const UnsupportedAudioFileException&) {
        }
    }
    throw UnsupportedAudioFileException("could not get audio input stream from input file");
}

}  // namespace zarnv2
