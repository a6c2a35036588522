/*
 * Turns the decoding library's push of samples into a stream that is pulled. When the current
 * frame is used up, a read asks the player for one more; the player calls back into write, which
 * stores the samples as bytes and rewinds the read index. If no new bytes arrive, the index still
 * equals the buffer size, and that is how the end is recognised. The decoder handed over in open
 * is borrowed, and the format queries need it to be present.
 */
#include "input/MP3InputStream.h"

#include "input/MP3LibraryException.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iostream>

namespace zarnv2 {

// buffered_ refers to *source_, so source_ must stay declared ahead of it: members are initialised
// in declaration order.
MP3InputStream::MP3InputStream(std::shared_ptr<InputStream> in)
    : source_(in ? std::move(in) : throw NullPointerException("input stream is null")), buffered_(*source_) {
    // The four header bytes are read under a mark and given back by the reset, so the player sees
    // the stream from its first byte.
    buffered_.mark(4);
    uint8_t header[4] = {0, 0, 0, 0};
    const int n = readFully(buffered_, header, 4);
    if constexpr (DEBUG_CHECKS) assert(n == 4);
    (void)n;
    // Bytes that a short input did not supply are still zero, so an empty input is rejected here
    // as unsupported.
    analyzeMP3Header(header);
    buffered_.reset();
    try {
        player = std::make_unique<Player>(buffered_, *this);
        // Decoding one frame now lets getFormat answer straight after construction, and leaves
        // that frame's PCM ready for the first read.
        player->play(1);
    } catch (const MP3LibraryException& e) {
        throw UnsupportedAudioFileException(e.getMessage());
    }
}

void MP3InputStream::analyzeMP3Header(const uint8_t h[4]) {
    // The upper four bits of the second byte must all be set: FF FB passes, FF E3 does not.
    const bool frameSync = h[0] == 0xFF && (h[1] & 0xF0) == 0xF0;
    const bool id3 = (h[0] == 'I' || h[0] == 'i') && (h[1] == 'D' || h[1] == 'd') && h[2] == '3';
    if (!frameSync && !id3) throw UnsupportedAudioFileException("Sync word of MP3 header or ID3 tag not found");
}

void MP3InputStream::playOneFrame() {
    try {
        player->play(1);
    } catch (const MP3LibraryException& e) {
        throw IOException(e.getMessage());
    }
}

int MP3InputStream::read(uint8_t* b, int len) {
    if (!buffer || buffer_index == static_cast<int>(buffer->size())) playOneFrame();
    // The same test again: still true after decoding means that no frame was delivered.
    if (!buffer || buffer_index == static_cast<int>(buffer->size())) return -1;
    const int n = std::min(static_cast<int>(buffer->size()) - buffer_index, len);
    // Reached with a length of zero or less; nothing is consumed.
    if (n <= 0) return 0;
    std::memcpy(b, buffer->data() + buffer_index, static_cast<size_t>(n));
    buffer_index += n;
    return n;
}

int MP3InputStream::read() {
    if (!buffer || buffer_index == static_cast<int>(buffer->size())) {
        try {
            player->play(1);
        } catch (const MP3LibraryException& e) {
            // Unlike the block read, this form also prints the failure before converting it.
            std::cerr << ErrorReport::of(e).text() << std::flush;
            throw IOException(e.getMessage());
        }
    }
    if (!buffer || buffer_index == static_cast<int>(buffer->size())) return -1;
    return (*buffer)[static_cast<size_t>(buffer_index++)];
}

void MP3InputStream::close() { decoder = nullptr; }

void MP3InputStream::write(const std::vector<int16_t>& samples, int offs, int len) {
    if (offs < 0 || len < 0 || static_cast<size_t>(offs) + static_cast<size_t>(len) > samples.size()) {
        throw IndexOutOfBoundsException("samples [" + std::to_string(offs) + ", +" + std::to_string(len) + ")");
    }
    const size_t bytes = 2 * static_cast<size_t>(len);
    // The storage is kept while the frame size stays the same; its old contents are overwritten in
    // full.
    if (!buffer || buffer->size() != bytes) buffer.emplace(bytes);
    uint8_t* out = buffer->data();
    for (int i = 0; i < len; ++i) {
        // Going through the unsigned type makes the shift well defined: -2 is 0xFFFE and is stored
        // as FE FF.
        const auto s = static_cast<uint16_t>(samples[static_cast<size_t>(offs + i)]);
        out[2 * i] = static_cast<uint8_t>(s & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    buffer_index = 0;
    // Counts samples over all channels, not bytes or sample frames.
    position = wrapAdd(position, len);
}

void MP3InputStream::open(Decoder& d) { decoder = &d; }

const Decoder& MP3InputStream::openDecoder() const {
    if (!decoder) throw NullPointerException("no decoder: the MP3 stream has ended or was closed");
    return *decoder;
}

AudioFormat MP3InputStream::getFormat() const {
    const Decoder& d = openDecoder();
    const auto rate = static_cast<float>(d.getOutputFrequency());
    const int channels = d.getOutputChannels();
    // A PCM frame is one 16-bit sample per channel, so 4 bytes for stereo; an unspecified channel
    // count of -1 stays -1. The final false selects little-endian, matching the byte order in
    // write.
    return AudioFormat(AudioFormat::Encoding::PCM_SIGNED, rate, 16, channels, channels == -1 ? -1 : 2 * channels, rate,
                       false);
}

int64_t MP3InputStream::getFrameLength() const {
    const Decoder& d = openDecoder();
    return static_cast<int64_t>(d.getOutputChannels()) * d.getOutputBlockSize() * 2;
}

}  // namespace zarnv2
