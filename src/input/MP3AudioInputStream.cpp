#include "input/MP3AudioInputStream.h"

#include "platform/Throwable.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zarnv2 {

MP3AudioInputStream::MP3AudioInputStream(std::shared_ptr<AudioInputStream> source)
    : ais(source ? std::move(source) : throw NullPointerException("audio input stream is null")),
      mp3pro(ais->getFormat().getSampleRate() == 22050.0f),
      stereo(ais->getFormat().getChannels() == 2) {}

int MP3AudioInputStream::read(std::vector<uint8_t>& b, int off, int len) {
    if (len <= 0) return len;
    if (off < 0 || static_cast<size_t>(off) + static_cast<size_t>(len) > b.size()) {
        throw IndexOutOfBoundsException("Range [" + std::to_string(off) + ", " + std::to_string(off) + " + " +
                                        std::to_string(len) + ") out of bounds for length " + std::to_string(b.size()));
    }
    for (int i = off; i < off + len;) {
        if (rang >= dim) {
            refill();
            rang = 0;
        }
        const int n = std::min(dim - rang, off + len - i);
        std::memcpy(b.data() + i, tampon.data() + rang, static_cast<size_t>(n));
        rang += n;
        i += n;
    }
    return len;
}

void MP3AudioInputStream::fillFromSource(int want) {
    const int got = readFully(*ais, tampon.data(), want);
    std::fill(tampon.begin() + got, tampon.begin() + want, uint8_t{0});
}

void MP3AudioInputStream::refill() {
    if (!mp3pro) {
        fillFromSource(dim);
        return;
    }
    fillFromSource(dim / 2);
    // Spread the frames F0 F1 F2 ... of the first half to every other slot,
    // from the last one down so that none is overwritten before it has moved,
    // then copy each into the slot after it: F0 F0 F1 F1 F2 F2 ...
    const int n = dim;
    const int f = stereo ? 4 : 2;
    for (int j = n / 2 - f; j > 0; j -= f) std::memcpy(tampon.data() + 2 * j, tampon.data() + j, f);
    for (int j = 0; j < n; j += 2 * f) std::memcpy(tampon.data() + j + f, tampon.data() + j, f);
}

}  // namespace zarnv2
