#pragma once
// An MP3 byte stream read as signed 16-bit little-endian PCM, one decoded frame
// at a time. The object is both the PCM input stream and the audio device that
// the decoding library's player writes each frame to.

#include "input/AudioDevice.h"
#include "input/Decoder.h"
#include "input/Player.h"
#include "platform/AudioFormat.h"
#include "platform/FileStreams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zarnv2 {

class MP3InputStream : public InputStream, public AudioDevice {
public:
    // Checks the start (a frame sync or an ID3v2 tag) and decodes the first
    // frame. UnsupportedAudioFileException for a wrong start or a library
    // failure; I/O errors of the input pass through. The input is closed by the
    // library when the MP3 stream ends, not by close().
    explicit MP3InputStream(std::shared_ptr<InputStream> in);

    // At most the bytes left of the current frame; -1 at the end, for ever.
    int read(uint8_t* b, int len) override;
    using InputStream::read;
    int read() override;
    // Releases the decoder only.
    void close() override;

    void write(const std::vector<int16_t>& samples, int offs, int len) override;
    void open(Decoder& decoder) override;
    bool isOpen() const override { return decoder != nullptr; }
    int getPosition() const override { return position; }
    void flush() override {}

    // Valid while the decoder is held; NullPointerException after the end of
    // the stream or close().
    AudioFormat getFormat() const;
    // The byte size of one full output block of the library.
    int64_t getFrameLength() const;

private:
    // Turns on the check that the start check read all four bytes.
    static constexpr bool DEBUG_CHECKS = false;

    static void analyzeMP3Header(const uint8_t h[4]);
    void playOneFrame();
    const Decoder& openDecoder() const;

    std::shared_ptr<InputStream> source_;
    BufferedInputStream buffered_;
    std::unique_ptr<Player> player;
    Decoder* decoder = nullptr;
    std::optional<std::vector<uint8_t>> buffer;
    int buffer_index = 0;
    int position = 0;
};

}  // namespace zarnv2
