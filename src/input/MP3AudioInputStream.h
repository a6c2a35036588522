#pragma once
// The PCM reader of MP3 input: hands out the source's bytes through a 512-byte
// buffer, doubling every sample frame when the source runs at exactly
// 22050 Hz (so that it plays at 44100 Hz); other rates pass through as they are.
// Every read is filled to its full length; once the source has ended the
// bytes handed out are silence.

#include "platform/AudioInputStream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace zarnv2 {

class MP3AudioInputStream {
public:
    static constexpr int dim = 512;

    explicit MP3AudioInputStream(std::shared_ptr<AudioInputStream> source);

    // Fills b[off .. off+len) and returns len; a len of 0 or less copies nothing.
    int read(std::vector<uint8_t>& b, int off, int len);
    // The source's format, unchanged (a 22050 Hz source still says 22050 Hz).
    const AudioFormat& getFormat() const { return ais->getFormat(); }
    void close() { ais->close(); }

private:
    void refill();
    // Reads until `want` bytes of tampon are filled or the source ends; the
    // part the source could not fill becomes silence.
    void fillFromSource(int want);

    std::shared_ptr<AudioInputStream> ais;
    std::array<uint8_t, dim> tampon{};
    int rang = dim;
    bool mp3pro;
    bool stereo;
};

}  // namespace zarnv2
