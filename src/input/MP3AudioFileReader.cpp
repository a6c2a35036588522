/*
 * Answers the sound system's two questions about an MP3 source: its file format, and a PCM stream
 * over it. The file and URL forms open an input and delegate to the stream forms, where an
 * MP3InputStream decodes the first frame to learn the format. Format queries borrow the input and
 * close what they opened themselves, while stream queries pass shared ownership on to the result.
 */
#include "input/MP3AudioFileReader.h"

#include "input/MP3AudioFileFormatType.h"
#include "input/MP3InputStream.h"
#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"

#include <iostream>

namespace zarnv2 {

namespace {

void printStackTrace(const Throwable& t) { std::cerr << ErrorReport::of(t).text() << std::flush; }

// A stream the caller owns, handed on without taking it over.
std::shared_ptr<InputStream> borrowed(InputStream& stream) {
    // The aliasing constructor over an empty pointer gives a pointer without a control block: it
    // deletes nothing, and the caller's stream must outlive each copy.
    return std::shared_ptr<InputStream>(std::shared_ptr<InputStream>(), &stream);
}

}  // namespace

std::optional<AudioFileFormat> MP3AudioFileReader::getAudioFileFormat(InputStream& stream) {
    try {
        MP3InputStream mp3(borrowed(stream));
        // Format and frame length must be read before the close, which drops the decoder both
        // depend on.
        AudioFileFormat format(MP3AudioFileFormatType::MP3, AudioSystem::NOT_SPECIFIED, mp3.getFormat(),
                               static_cast<int32_t>(mp3.getFrameLength()));
        mp3.close();
        return format;
    } catch (const Exception& e) {
        printStackTrace(e);
        return std::nullopt;
    }
}

std::optional<AudioFileFormat> MP3AudioFileReader::getAudioFileFormat(const File& file) {
    FileInputStream in(file);
    // The cast names the stream overload explicitly, so the call cannot resolve to this file form
    // or the URL form.
    std::optional<AudioFileFormat> format = getAudioFileFormat(static_cast<InputStream&>(in));
    close(&in);
    return format;
}

std::optional<AudioFileFormat> MP3AudioFileReader::getAudioFileFormat(const URL& url) {
    const std::unique_ptr<InputStream> in = url.openStream();
    std::optional<AudioFileFormat> format = getAudioFileFormat(*in);
    close(in.get());
    return format;
}

std::shared_ptr<AudioInputStream> MP3AudioFileReader::getAudioInputStream(std::shared_ptr<InputStream> stream) {
    try {
        auto mp3 = std::make_shared<MP3InputStream>(std::move(stream));
        // Taken first, because the next line moves mp3 away and leaves it null.
        AudioFormat format = mp3->getFormat();
        return std::make_shared<AudioInputStream>(std::move(mp3), std::move(format), AudioSystem::NOT_SPECIFIED);
    } catch (const Exception& e) {
        printStackTrace(e);
        return nullptr;
    }
}

std::shared_ptr<AudioInputStream> MP3AudioFileReader::getAudioInputStream(const File& file) {
    return getAudioInputStream(std::make_shared<FileInputStream>(file));
}

std::shared_ptr<AudioInputStream> MP3AudioFileReader::getAudioInputStream(const URL& url) {
    return getAudioInputStream(std::shared_ptr<InputStream>(url.openStream()));
}

void MP3AudioFileReader::close(InputStream* stream) {
    // Null is accepted, so callers may pass a stream they never obtained.
    if (!stream) return;
    try {
        stream->close();
    } catch (const IOException&) {
    }
}

}  // namespace zarnv2
