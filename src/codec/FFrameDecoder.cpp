/*
 * Turns the bits of one frame into stereo samples. Band records fill two sparse spectra, a sum row
 * and a difference row, which are inverse transformed, mixed to left and right and cross-faded
 * with the end of the frame before. One path keeps spectrum and samples in the object for
 * getSamples and toString; the other decodes into a caller's Block, to be completed by
 * finishBlock. The caller's Tails carry the overlap between frames, so frames of one stream must
 * be decoded in order with the same Tails.
 */
#include "codec/FFrameDecoder.h"

#include "codec/FrameLayout.h"
#include "codec/Pelmar.h"
#include "platform/NumberText.h"
#include "platform/Numbers.h"
#include "platform/Streams.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarnv2 {

namespace {

constexpr int kBlock = ZarnV2Format::tailleBloc;
constexpr int kOverlap = ZarnV2Format::tailleTransition;
// The last 80 samples of a 1024-sample block are held back in the Tails until the next frame fades
// over them, which leaves 944 to write.
constexpr int kWritten = kBlock - kOverlap;  // sample frames written per frame

// The float nearest to sqrt(2), bit pattern 3FB504F3.
constexpr float kSqrt2 = 1.4142135f;

// digitalToReal of every code a band record can carry: resolutions 4 to 11
// bits for the values, 8 bits for the maximum (digitalToRealMaximum).
class Dequantiser {
public:
    static constexpr int kLowest = 4;
    static constexpr int kHighest = 11;

    static const Dequantiser& get() {
        // Built on first use; the language makes this initialisation happen once even when several
        // threads arrive together.
        static const Dequantiser d;
        return d;
    }
    const float* values(int res) const { return values_.data() + offset(res); }
    float maximum(int code) const { return maximum_[static_cast<size_t>(code)]; }

private:
    Dequantiser() {
        for (int res = kLowest; res <= kHighest; ++res) {
            for (int q = 0; q < (1 << res); ++q) values_[static_cast<size_t>(offset(res) + q)] = FFrameDecoder::digitalToReal(q, res);
        }
        for (int q = 0; q < 256; ++q) maximum_[static_cast<size_t>(q)] = FFrameDecoder::digitalToRealMaximum(q, 8);
    }
    // The tables of 2^4 .. 2^(res-1) codes come first.
    static constexpr int offset(int res) { return (1 << res) - (1 << kLowest); }

    // The tables lie end to end: resolution 4 starts at 0, 5 at 16, and 11 at 2032 with 2048
    // codes, which ends at 4080, the size of the array.
    std::array<float, (2 << kHighest) - (1 << kLowest)> values_;
    std::array<float, 256> maximum_;
};

// logistic(0 .. 80), by the same steps as logistic itself.
const std::array<double, kOverlap + 1>& fadeWeights() {
    static const std::array<double, kOverlap + 1> w = [] {
        std::array<double, kOverlap + 1> t{};
        for (int i = 0; i <= kOverlap; ++i) t[static_cast<size_t>(i)] = FFrameDecoder::logistic(i);
        return t;
    }();
    return w;
}

}  // namespace

FFrameDecoder::FFrameDecoder(int id, Tails& trans, int bitrate, InputStream& in)
    : br(in, ZarnV2Format::nbOctets(bitrate)), b(bitrate), trans(trans), id(id) {}

FFrameDecoder::FFrameDecoder(int id, Tails& trans, int bitrate, InputStream& in, OutputStream& out)
    : FFrameDecoder(id, trans, bitrate, in) {
    // The output must be set before decode(), which throws without one.
    this->out = &out;
    decode();
}

// Centres the code on zero, scales it and cubes it, so that steps are finest near zero. With 4
// bits, h is 8 and d is 7: code 8 gives 0, code 15 gives 1, code 12 gives (4/7)^3, about 0.187,
// and code 0 falls slightly below -1, at about -1.49.
float FFrameDecoder::digitalToReal(int q, int bits) {
    if (bits < 1 || bits > 31) throw IllegalArgumentException("Code width " + std::to_string(bits) + " out of range");
    const int h = 1 << (bits - 1);
    const float d = static_cast<float>(h) - 1.0f;
    const float v = static_cast<float>(wrapSub(q, h)) / d;
    const float vv = v * v;
    return vv * v;
}

float FFrameDecoder::digitalToRealMaximum(int q, int bits) { return digitalToReal(q, bits) * frame::kMaximumScale; }

void FFrameDecoder::decode(BitReader& br, Row& row, int bits, int offset, bool magnitudeOnly) {
    readBand<false>(br, row.data(), static_cast<int>(row.size()), bits, offset, magnitudeOnly);
}

// Reads one band record into row and returns its entry count, which lets the caller spot rows that
// received nothing. With kConjugate the imaginary parts are stored negated.
template <bool kConjugate>
int FFrameDecoder::readBand(BitReader& br, Complex* row, int size, int bits, int offset, bool magnitudeOnly) {
    const int count = br.readInteger(bits);
    // An empty record ends after its count: reading a resolution or maximum here would shift every
    // later field of the frame.
    if (count <= 0) return 0;
    const Dequantiser& dq = Dequantiser::get();
    const int res = br.readInteger(frame::kResolutionBits) + 4;
    const float maximum = dq.maximum(br.readInteger(8));
    const float* value = dq.values(res);
    const int64_t widest = (int64_t{1} << (bits < 62 ? bits : 62)) - 1;
    // An entry's fields follow each other least significant bit first, so
    // the entry reads as one integer of all their bits, idx in its low bits.
    const int entryBits = bits + (magnitudeOnly ? res : 2 * res);
    // 31 bits is the most that fits a non-negative int. With bits 5 and res 6 an entry has 17
    // bits: idx is e & 31, a is (e >> 5) & 63 and p is (e >> 11) & 63. With bits 10 and res 11 it
    // needs 32, so its fields are read one by one.
    const bool whole = entryBits <= 31;
    const uint32_t resMask = (1u << res) - 1;
    const uint32_t idxMask = whole ? (1u << bits) - 1 : 0u;
    for (int n = 0; n < count; ++n) {
        int idx;
        uint32_t a, p = 0;
        if (whole) {
            const uint32_t e = static_cast<uint32_t>(br.readInteger(entryBits));
            idx = static_cast<int>(e & idxMask);
            a = (e >> bits) & resMask;
            p = (e >> (bits + res)) & resMask;
        } else {
            idx = br.readInteger(bits);
            a = static_cast<uint32_t>(br.readInteger(res));
            if (!magnitudeOnly) p = static_cast<uint32_t>(br.readInteger(res));
        }
        float re, im;
        if (magnitudeOnly) {
            const float m = value[a] * maximum;
            // Both parts get |m|/sqrt(2), so the bin's magnitude is |m|; the sign of m survives
            // only in the imaginary part. For m = -2 the bin is about 1.414 - 1.414i.
            re = abs(m) / kSqrt2;
            im = m / kSqrt2;
        } else {
            re = value[a] * maximum;
            im = value[p] * maximum;
        }
        if (idx > widest) throw EOBFException("Out of allocated frame space: " + std::to_string(idx));
        // Added in 64 bits so that a large offset cannot wrap past the range check.
        const int64_t bin = static_cast<int64_t>(offset) + idx;
        if (bin < 0 || bin >= size) throw IndexOutOfBoundsException(outOfBoundsMessage(bin, size));
        // A repeated index replaces the earlier entry; nothing is summed.
        row[bin] = Complex{re, kConjugate ? -static_cast<double>(im) : static_cast<double>(im)};
    }
    return count;
}

void FFrameDecoder::cloneSpectrum(Spectrum& c) {
    for (Row& row : c) {
        // Ascending k matters: bins 513 to 1023 are filled from 511 down to 1 before k reaches
        // them, so the second half writes the low bins back unchanged. Bin 512 is its own mirror
        // and has its imaginary part negated.
        for (int k = 1; k < kBlock; ++k) row[static_cast<size_t>(kBlock - k)] = Complex{row[static_cast<size_t>(k)].re, -row[static_cast<size_t>(k)].im};
    }
}

// An S-shaped fade weight: about 0 at x = 0, 0.5 at 40 and 1 at 80, so w[i] and w[80 - i] add up
// to about 1.
double FFrameDecoder::logistic(int x) { return -0.016398 + 1.0328 / (1 + 61.983867 * std::exp(-0.103172 * x)); }

double FFrameDecoder::logisticInverse(int x) { return logistic(kOverlap - x); }

double FFrameDecoder::linear(int x) { return static_cast<double>(x) / kOverlap; }

double FFrameDecoder::linearInverse(int x) { return static_cast<double>(kOverlap - x) / kOverlap; }

void FFrameDecoder::fade(Block& s, Tails& t) {
    const std::array<double, kOverlap + 1>& w = fadeWeights();
    for (size_t r = 0; r < s.size(); ++r) {
        // The first sample comes almost wholly from the old tail, and sample 40 takes half from
        // each.
        for (int i = 0; i < kOverlap; ++i) {
            const size_t j = static_cast<size_t>(i);
            s[r][j] = toInt(w[j] * s[r][j] + w[static_cast<size_t>(kOverlap - i)] * t[r][j]);
        }
    }
    // Must follow the mixing, which still reads the previous frame's tails from t.
    keepTails(s, t);
}

void FFrameDecoder::decode() {
    decoded_ = true;
    decodeBlock(br, b, c, samples);
    uint8_t bytes[4 * kBlock];
    fade(samples, trans);
    Pelmar::intToByte(samples[0].data(), samples[1].data(), kBlock, bytes);
    if (out == nullptr) throw NullPointerException("No output for the decoded samples");
    out->write(bytes, kFrameBytes);
    // Moves the stream past unread bits and padding, so the next reader starts on a frame
    // boundary.
    br.close();
}

void FFrameDecoder::decodeBlock(BitReader& br, int bitrate, Spectrum& c, Block& s) {
    // Bins above 512 only feed the mirror, which the inverse transform does
    // not need: entries that reach them are stored and never read.
    for (Row& row : c) std::memset(row.data(), 0, sizeof(Complex) * (kBlock / 2 + 1));
    readRecords(bitrate, [&](int r, int bits, int offset, bool magnitudeOnly) {
        decode(br, c[static_cast<size_t>(r)], bits, offset, magnitudeOnly);
    });
    // The rows are Hermitian spectra: the inverse reads bins 0 to 512 and
    // gives the samples FFIT gives after cloneSpectrum.
    for (size_t r = 0; r < c.size(); ++r) Pelmar::FFITHermitian(c[r].data(), s[r].data(), kBlock);
    toLeftRight(s);
}

// The records read straight into the conjugates of the bins, which the
// inverse transform takes as they are. A row without entries (the side of
// mono sound, silence) is all zeros without a transform.
void FFrameDecoder::decodeBlock(BitReader& br, int bitrate, Block& s) {
    alignas(64) Complex conjugates[2][kBlock];
    for (Complex* row : conjugates) std::memset(row, 0, sizeof(Complex) * (kBlock / 2 + 1));
    // Entries are summed over all bands of a row; a single one is enough to require the transform.
    std::array<int, 2> entries{};
    readRecords(bitrate, [&](int r, int bits, int offset, bool magnitudeOnly) {
        entries[static_cast<size_t>(r)] += readBand<true>(br, conjugates[r], kBlock, bits, offset, magnitudeOnly);
    });
    for (size_t r = 0; r < 2; ++r) {
        if (entries[r] > 0) {
            Pelmar::FFITConjugates(conjugates[r], s[r].data(), kBlock);
        } else {
            s[r].fill(0);
        }
    }
    toLeftRight(s);
}

// Visits the records in the order they lie in the frame: all bands of row 0, then those of row 1.
// Only band 5 has an index width that depends on the bitrate. The callback has to consume its
// record exactly, since nothing realigns the reader between bands.
template <typename Read>
void FFrameDecoder::readRecords(int bitrate, Read read) {
    const int fifth = frame::layoutOf(bitrate).bandFiveBits;
    for (int r = 0; r < 2; ++r) {
        for (int band = 0; band < frame::kBands; ++band) {
            const frame::Band& layout = frame::kBand[band];
            read(r, band == 5 ? fifth : layout.indexBits, layout.first, layout.magnitudeOnly);
        }
    }
}

void FFrameDecoder::toLeftRight(Block& s) {
    for (int i = 0; i < kBlock; ++i) {
        // Both values are copied first because s[0] is overwritten before the difference is taken.
        // Mid 100 and side 30 give left 130 and right 70.
        const int32_t mid = s[0][static_cast<size_t>(i)];
        const int32_t side = s[1][static_cast<size_t>(i)];
        s[0][static_cast<size_t>(i)] = wrapAdd(mid, side);
        s[1][static_cast<size_t>(i)] = wrapSub(mid, side);
    }
}

// Call once per block after decodeBlock, in stream order: it also replaces trans with this block's
// tail. The bytes cover 944 sample frames, and the remaining 80 come out through the next call's
// fade.
void FFrameDecoder::finishBlock(Block& s, Tails& trans, uint8_t* bytes) {
    fade(s, trans);
    Pelmar::toPcm(s[0].data(), s[1].data(), kWritten, bytes);
}

void FFrameDecoder::keepTails(const Block& s, Tails& t) {
    for (size_t r = 0; r < s.size(); ++r) std::copy_n(s[r].begin() + kWritten, kOverlap, t[r].begin());
}

std::vector<int32_t> FFrameDecoder::getSamples() const {
    std::vector<int32_t> m(kBlock / 4);
    // A mono mix of the first 256 samples, taken after the fade. The sum wraps at 32 bits before
    // it is halved, and the division rounds toward zero.
    for (size_t i = 0; i < m.size(); ++i) m[i] = wrapAdd(samples[0][i], samples[1][i]) / 2;
    return m;
}

std::string FFrameDecoder::toString() const {
    if (!decoded_) throw NullPointerException("The spectrum has not been decoded");
    std::string s = "bloc n\u00b0";
    s += std::to_string(id) + "\n";
    for (size_t r = 0; r < c.size(); ++r) {
        s += r == 0 ? "canal gauche\n" : "canal droit\n";
        // Lists bins 0 to 511 as index, real part, imaginary part and magnitude; bin 512 is left
        // out.
        for (int k = 0; k < kBlock / 2; ++k) {
            const Complex& v = c[r][static_cast<size_t>(k)];
            s += std::to_string(k) + " # " + toDecimalText(static_cast<float>(v.re)) + " # " +
                 toDecimalText(static_cast<float>(v.im)) + " # " +
                 toDecimalText(static_cast<float>(std::sqrt(v.re * v.re + v.im * v.im))) + "\n";
        }
    }
    return s + "\n";
}

}  // namespace zarnv2
