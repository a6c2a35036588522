#pragma once
// The numbers every block and frame size follows from, and the frame arithmetic.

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
    static constexpr int sampleRate = 44100;

    // Bit budget of one frame; single-precision steps as the format fixes them.
    static int nbBitsPerFrame(int bitrate);
    // Frame length in bytes: the budget rounded up to whole bytes.
    static int nbOctets(int bitrate);
    // Frames written for an input of `samples` samples per channel: at least 1,
    // at most the int range.
    static int frameCount(int64_t samples);
    // minutes'ss"uuf of a frame count (units of 1/75 s); the file is not used.
    static std::string getStringTime(const File* f, int frames);
    // The shortest decimal text of d cut two characters behind the point.
    static std::string cast(double d);
};

}  // namespace zarnv2
