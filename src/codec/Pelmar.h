#pragma once
// Sample utilities: the transform pair of the format, PCM byte conversion,
// channel conversions, a rate converter and the time text of a sample count.
// (The sample counts of input files need the sound system and the MP3
// catalog: they are the jobs' PelmarSampleCounts.)
//
// The transform convention belongs to the format: the forward transform is
//   X[k] = sum x[n] e^(+2 pi i k n / N), unscaled,
// and the inverse is
//   x[n] = (1/N) sum X[k] e^(-2 pi i k n / N).
// The imaginary parts stored in frames carry that plus sign.

#include "codec/Complex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarnv2 {

// A sample row and a sample block [channel][sample]: row 0 left (or mid),
// row 1 right (or side).
using SampleRow = std::vector<int32_t>;
using SampleBlock = std::vector<SampleRow>;

class Pelmar {
public:
    // Forward transform of a row whose length is a power of two.
    static std::vector<Complex> FFT(const SampleRow& x);
    // The same over arrays: n samples in, n bins out.
    static void FFT(const int32_t* x, Complex* X, int n);
    // Bins 0 .. bins-1 of FFT (bins <= n/2 + 1, those of a real row that the
    // others do not mirror), their parts rounded to float.
    // x holds the samples as doubles.
    static void FFTHalf(const double* x, int n, int bins, float* re, float* im);
    // Inverse transform; real parts truncated toward zero (NaN 0, saturating).
    static SampleRow FFIT(const std::vector<Complex>& X);
    static void FFIT(const Complex* X, int32_t* x, int n);
    // FFIT of a spectrum whose upper half mirrors its lower half
    // (X[n-k] = conj X[k]): only bins 0 .. n/2 are read; the same samples.
    static void FFITHermitian(const Complex* X, int32_t* x, int n);
    // The same given the conjugates of bins 0 .. n/2, which it destroys.
    static void FFITConjugates(Complex* conjugates, int32_t* x, int n);

    // Exactly two rows: s itself; otherwise two copies of row 0.
    static SampleBlock monoToStereo(SampleBlock s);
    // mid = (L + R) / 2, side = (L - R) / 2, truncating toward zero.
    static SampleBlock stereoToMidSize(const SampleBlock& s);
    // L = mid + side, R = mid - side.
    static SampleBlock midSizeToStereo(const SampleBlock& s);
    // 16-bit little-endian PCM, interleaved for two rows; clamps s in place
    // to -32766 .. 32766.
    static std::vector<uint8_t> intToByte(SampleBlock& s);
    // Two rows of n samples into 4n bytes at out, clamping the rows in place.
    static void intToByte(int32_t* left, int32_t* right, int n, uint8_t* out);
    // The same bytes, the rows left as they are.
    static void toPcm(const int32_t* left, const int32_t* right, int n, uint8_t* out);
    // A block of rows from PCM bytes; a block without rows when the byte
    // count does not fit the layout.
    static SampleBlock byteToInt(const std::vector<uint8_t>& b, bool stereo);

    // Nearest-preceding-sample rate change; x itself when the rates are equal.
    static SampleRow resample(SampleRow x, double source, double target);
    static SampleBlock resample(SampleBlock s, double source, double target);

    // minutes'ss"uuf of a sample count at 44100 Hz (units of 1/75 s).
    static std::string getStringTime(int64_t samples);
};

}  // namespace zarnv2
