#pragma once
// The numbers every block and frame size follows from, and the frame arithmetic.

#include "platform/Numbers.h"

#include <cstdint>
#include <string>

namespace zarnv2 {

class File;

class ZarnV2Format {
public:
    static constexpr int tailleBloc = 1024;       // block length per channel; the FFT length
    static constexpr int tailleTransition = 80;   // overlap between consecutive blocks
    static constexpr int tempResIntHigh = 7;      // intensity bits of bands 1 to 5
    static constexpr int tempResIntLow = 7;       // intensity bits of band 0
    static constexpr int newSamplesPerFrame = tailleBloc - tailleTransition;  // 944
    // The new samples of a block between its two overlaps: what the encode
    // job reads for each frame besides the next block's overlap.
    static constexpr int mainSamples = tailleBloc - 2 * tailleTransition;  // 864
    static constexpr int sampleRate = 44100;

    // Bit budget of one frame; single-precision steps as the format fixes them.
    static constexpr int nbBitsPerFrame(int bitrate) {
        const float a = static_cast<float>(tailleBloc - tailleTransition);
        const float k = static_cast<float>(static_cast<double>(static_cast<float>(bitrate)) * 1024.0);
        const float p = a * k;
        const float q = static_cast<float>(static_cast<double>(p) / 44100.0);
        return toInt(q);
    }
    // Frame length in bytes: the budget rounded up to whole bytes.
    static constexpr int nbOctets(int bitrate) {
        const int b = nbBitsPerFrame(bitrate);
        const double d = b / 8.0;
        const int r = toInt(d);
        return r != d ? r + 1 : r;
    }
    // Frames written for an input of `samples` samples per channel: at least 1,
    // at most the int range.
    static int frameCount(int64_t samples);
    // minutes'ss"uuf of a frame count (units of 1/75 s); the file is not used.
    static std::string getStringTime(const File* f, int frames);
    // The shortest decimal text of d cut two characters behind the point.
    static std::string cast(double d);
};

}  // namespace zarnv2
