#pragma once
// A long stereo test signal made on the fly: a chord of four notes with three
// harmonics each that changes every two seconds, different levels left and
// right, and a little noise. Music rather than a test tone, so that frames
// carry full bands as real recordings do.

#include <complex>
#include <cstdint>
#include <vector>

namespace zarnv2::bench {

class MusicSignal {
public:
    // The next n samples of each channel.
    void next(int n, int32_t* left, int32_t* right);

private:
    void startChord();

    static constexpr int HARMONICS = 3;
    int64_t position_ = 0;
    int chord_ = -1;
    std::vector<std::complex<double>> phase_, step_;  // one oscillator per note and harmonic
    uint32_t noise_ = 12345;
};

}  // namespace zarnv2::bench
