#pragma once
// Decodes one frame into 944 stereo sample frames of 16-bit PCM, cross-fading
// the block's first 80 samples with the caller's tails of the previous block.

#include "codec/BitReader.h"
#include "codec/Complex.h"
#include "codec/Reportable.h"
#include "codec/ZarnV2Format.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zarnv2 {

class InputStream;
class OutputStream;

// The caller's tails: the last 80 samples of the previous block, left row
// then right row, zero at the start of a file.
using Tails = std::array<std::array<int32_t, ZarnV2Format::tailleTransition>, 2>;

class FFrameDecoder : public Reportable {
public:
    using Row = std::array<Complex, ZarnV2Format::tailleBloc>;
    using Spectrum = std::array<Row, 2>;
    using Block = std::array<std::array<int32_t, ZarnV2Format::tailleBloc>, 2>;

    // Reads the frame's first byte; does not decode.
    FFrameDecoder(int id, Tails& trans, int bitrate, InputStream& in);
    // Decodes to out (the WAV writer, or the sound line through its stream):
    // 3776 bytes in one write.
    FFrameDecoder(int id, Tails& trans, int bitrate, InputStream& in, OutputStream& out);
    FFrameDecoder(const FFrameDecoder&) = delete;
    FFrameDecoder& operator=(const FFrameDecoder&) = delete;

    // The spectrum as decode left it; NullPointerException before decode.
    std::string toString() const;
    // The mid signal of the block's first 256 samples as decode left them.
    std::vector<int32_t> getSamples() const;
    // Reads the frame, writes its 944 sample frames, updates the tails and
    // leaves the input at the next frame. A damaged frame fails before
    // anything is written or the tails change.
    void decode();

    // Bytes written per frame: 944 stereo sample frames of 16 bits.
    static constexpr int kFrameBytes = 4 * (ZarnV2Format::tailleBloc - ZarnV2Format::tailleTransition);

    // decode() in two stages, for callers that decode frames ahead on other
    // threads; together they give the bytes and tails decode() gives.
    // 1. The frame's band records read from br into c, and the block s of
    //    left and right rows they give, not yet faded or clamped: it needs no
    //    other frame. A damaged frame fails here. br is not closed.
    static void decodeBlock(BitReader& br, int bitrate, Spectrum& c, Block& s);
    // The same block without the spectrum.
    static void decodeBlock(BitReader& br, int bitrate, Block& s);
    // 2. In frame order: s cross-faded with the tails of the frame before,
    //    which then take this block's (keepTails), and its first 944 sample
    //    frames packed into bytes[0 .. kFrameBytes), 4 a sample frame,
    //    clamped (s itself is not).
    static void finishBlock(Block& s, Tails& trans, uint8_t* bytes);
    // The tails a block leaves for the next: s[.][944..1023], as decoded.
    static void keepTails(const Block& s, Tails& t);

    // The band reader: one band record into row, entry index i at bin offset + i.
    static void decode(BitReader& br, Row& row, int bits, int offset, bool magnitudeOnly);
    // Mirrors both rows: row[N - k] = conj(row[k]) for k ascending from 1.
    static void cloneSpectrum(Spectrum& c);
    // Cross-fades s[.][0..79] with t, then puts s[.][944..1023] into t.
    static void fade(Block& s, Tails& t);
    static float digitalToReal(int q, int bits);
    static float digitalToRealMaximum(int q, int bits);
    static double logistic(int x);         // weight of the new block
    static double logisticInverse(int x);  // weight of the tail: logistic(80 - x)
    static double linear(int x);
    static double linearInverse(int x);
    static float abs(float x) { return x > 0 ? x : -x; }

private:
    // The band reader into row[0 .. size), the conjugates of the entries
    // when kConjugate; returns the record's count.
    template <bool kConjugate>
    static int readBand(BitReader& br, Complex* row, int size, int bits, int offset, bool magnitudeOnly);
    // read(row, index width, first bin, magnitude only) for the twelve records in frame order.
    template <typename Read>
    static void readRecords(int bitrate, Read read);
    // Mid and side in s become left and right.
    static void toLeftRight(Block& s);

    BitReader br;
    Block samples{};
    Spectrum c;
    int b;
    Tails& trans;
    int id;
    OutputStream* out = nullptr;  // none before decode() was asked for with one
    bool decoded_ = false;  // the spectrum's slots are empty until decode
};

}  // namespace zarnv2
