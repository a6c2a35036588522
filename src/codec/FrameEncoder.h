#pragma once
// Encodes one block of 1024 samples per channel into one frame: mid and side,
// a transform per channel, six bands per channel, then the strongest
// coefficients left anywhere in the frame, one at a time, until the next one
// would not fit into the bit budget.
//
// The coding works on flat arrays of each channel's coefficients; the band
// value sets (Values) that describe the same state are built from them only
// when asked for.

#include "codec/BitWriter.h"
#include "codec/Complex.h"
#include "codec/FrameAllocation.h"
#include "codec/FrameLayout.h"
#include "codec/Pelmar.h"
#include "codec/Reportable.h"
#include "codec/Values.h"
#include "codec/ZarnV2Format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zarnv2 {

class OutputStream;

class FrameEncoder : public Reportable {
public:
    using Bands = std::array<std::array<Values, 6>, 2>;  // [channel][band]
    using Row = std::array<Complex, ZarnV2Format::tailleBloc>;

    // Encodes av (80 samples per channel) + data (864) + ap (80) at the
    // bitrate and writes exactly nbOctets(bitrate) bytes to os. data has one
    // or two channels; av and ap at least as many.
    FrameEncoder(int id, const SampleBlock& av, const SampleBlock& data, const SampleBlock& ap, int bitrate,
                 OutputStream& os);
    // The same block as 16-bit little-endian PCM: 1024 sample frames of one
    // sample (mono, coded as two equal channels) or two interleaved ones.
    FrameEncoder(int id, const uint8_t* pcm, int channels, int bitrate, OutputStream& os);
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;
    ~FrameEncoder() override;

    // Header bits of all twelve records with the given band counted as non-empty.
    int getAllEnteteSizeInBits(int channel, int band) const;
    std::string toString() const;
    // The band value sets and spectra as the frame was coded from them.
    const Values& getValues(int channel, int band) const;
    const Bands& getValues() const;
    const Row& getSpectrum(int channel) const;

    // One past the last codable bin.
    static int getCutFrequency(int bitrate);
    // Mean absolute difference of rows 0 and 1.
    static float a1(const SampleBlock& s);
    static float getComplexity(const Bands& v);
    static float abs(float x) { return x > 0 ? x : -x; }
    static int abs(int x);
    static float mod(float a, float b) { return Value::mod(a, b); }
    static int mod(int a, int b);

private:
    static constexpr int kBins = ZarnV2Format::tailleBloc / 2;  // codable bins per channel at most

    // One channel's coefficients in bin order, bins 0 .. cut-1.
    struct Channel {
        alignas(16) float re[kBins];
        alignas(16) float im[kBins];
    };
    struct Band {
        int first, count;
        float maximum;  // largest |real| or |imaginary| part
        int code;       // its code in the record
        float m;        // the value the code stands for
        int f, r;       // index and value widths
    };

    using LeftRight = std::array<std::array<int32_t, ZarnV2Format::tailleBloc>, 2>;
    void toMidSide(const LeftRight& s);
    bool pcmToMidSide(const uint8_t* pcm, int channels);
    void encode(OutputStream& os);
    void analyse(int ch);
    void store(BitWriter& bw, const FrameAllocation& chosen) const;
    static int set(int ch, int band) { return ch * frame::kBands + band; }

    alignas(64) double transformed_[2][ZarnV2Format::tailleBloc];  // mid and side, as doubles
    std::array<Channel, 2> channels_;
    std::array<Band, FrameAllocation::kSets> bands_;
    std::optional<FrameAllocation> chosen_;
    int b;
    int id;
    mutable std::unique_ptr<Bands> values_;
    mutable std::unique_ptr<std::array<Row, 2>> spectrum_;
};

}  // namespace zarnv2
