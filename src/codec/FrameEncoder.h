#pragma once
// Encodes one block of 1024 samples per channel into one frame: mid and side,
// a transform per channel, six band value sets per channel, then the
// strongest coefficients left anywhere in the frame, one at a time, until the
// next one would not fit into the bit budget.

#include "codec/BitWriter.h"
#include "codec/Complex.h"
#include "codec/Pelmar.h"
#include "codec/Reportable.h"
#include "codec/Values.h"
#include "codec/ZarnV2Format.h"

#include <array>
#include <cstddef>
#include <memory_resource>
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
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // Header bits of all twelve records with the given band counted as non-empty.
    int getAllEnteteSizeInBits(int channel, int band) const;
    std::string toString() const;
    // The band value sets and spectra as the frame was coded from them.
    const Values& getValues(int channel, int band) const { return values.at(static_cast<size_t>(channel)).at(static_cast<size_t>(band)); }
    const Bands& getValues() const { return values; }
    const Row& getSpectrum(int channel) const { return c.at(static_cast<size_t>(channel)); }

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
    void assemble(const SampleBlock& av, const SampleBlock& data, const SampleBlock& ap);
    void fillBands();
    void allocate();
    static Bands makeBands(int bitrate, std::pmr::memory_resource* mr);

    // The coefficients of all twelve bands live here for the frame.
    alignas(std::max_align_t) std::byte arena_[32 * 1024];
    std::pmr::monotonic_buffer_resource resource_;
    BitWriter bw;
    std::array<std::array<int32_t, ZarnV2Format::tailleBloc>, 2> samples;
    std::array<Row, 2> c;
    Bands values;
    int b;
    int id;
};

}  // namespace zarnv2
