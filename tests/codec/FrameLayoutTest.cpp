// The quantiser, its inverse and the band record: the parts of the format
// that every decoder must reproduce to the bit.

#include "CodecTestSupport.h"

#include "codec/BitReader.h"
#include "codec/BitWriter.h"
#include "codec/FrameLayout.h"
#include "codec/Quantiser.h"
#include "codec/Values.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace zarnv2;
using namespace zarnv2::test;

TEST(Quantiser, CodesOfTheFormat) {
    // With h = 2^(bits - 1), the listed codes are h plus the cube root of x times h - 1, cut
    // toward zero, and one more for negative x. At 7 bits 0.5 gives 0.7937 * 63 = 50.003, so 64 +
    // 50 = 114, while -0.5 gives 64 - 50 + 1 = 15. Inputs past 1 in size clamp.
    const struct {
        float x;
        int bits, code;
    } cases[] = {{1.0f, 7, 127}, {-1.0f, 7, 2},  {0.0f, 7, 64},  {0.5f, 7, 114}, {-0.5f, 7, 15},
                 {0.001f, 7, 70}, {-0.001f, 7, 59}, {1.5f, 7, 127}, {-1.5f, 7, 2},  {1.0f, 4, 15},
                 {-1.0f, 4, 2},  {0.5f, 4, 13},  {-0.5f, 4, 4},  {0.001f, 4, 8},  {-0.0f, 7, 64}};
    for (const auto& c : cases) EXPECT_EQ(Values::realToDigital(c.x, c.bits), c.code) << c.x << " " << c.bits;
    // NaN takes the code of zero, the midpoint h = 64.
    EXPECT_EQ(Values::realToDigital(std::numeric_limits<float>::quiet_NaN(), 7), 64);
    EXPECT_EQ(Values::realToDigital(std::numeric_limits<float>::infinity(), 7), 127);
    EXPECT_THROW(Values::realToDigital(0.5f, 0), IllegalArgumentException);
}

TEST(Quantiser, InverseOfTheFormat) {
    EXPECT_EQ(FFrameDecoder::digitalToReal(127, 7), 1.0f);
    EXPECT_EQ(FFrameDecoder::digitalToReal(64, 7), 0.0f);
    // Negative codes sit one higher, so -1 is coded 2 and comes back as (2 - 64) / 63 cubed, about
    // -0.953, not as -1.
    EXPECT_NEAR(FFrameDecoder::digitalToReal(2, 7), -std::pow(62.0 / 63.0, 3), 1e-6);
    EXPECT_NEAR(FFrameDecoder::digitalToReal(2, 4), -std::pow(6.0 / 7.0, 3), 1e-6);
    // The steps in float: ((q - h) / (h - 1)) squared, then times itself once more.
    const float v = static_cast<float>(100 - 64) / 63.0f;
    // Equality is exact, so the order of the float multiplications is part of the format.
    EXPECT_EQ(FFrameDecoder::digitalToReal(100, 7), (v * v) * v);
    EXPECT_EQ(FFrameDecoder::digitalToRealMaximum(100, 7), (v * v) * v * 50000000.0f);
}

TEST(Quantiser, BandMaximaOfTheFormat) {
    // Maxima are divided by 50000000 before the cube root, here with h = 128: 1000 gives 0.02714 *
    // 127 = 3.45, so code 131, and back 3^3 * 24.4095 = 659.06. 24 falls just short of the first
    // step (0.994) and must dequantise to exactly zero, as its tolerance is zero too.
    const struct {
        float maximum;
        int code;
        double dequantised;
    } cases[] = {{24.0f, 128, 0.0},     {25.0f, 129, 24.4095},       {1000.0f, 131, 659.06},
                 {1e6f, 162, 959390.9}, {33554432.0f, 239, 3.2e7}};
    for (const auto& c : cases) {
        const int code = Values::realToDigitalMaximum(c.maximum, 8);
        EXPECT_EQ(code, c.code) << c.maximum;
        const float m = FFrameDecoder::digitalToRealMaximum(code, 8);
        if (c.code != 239) {
            EXPECT_NEAR(m, c.dequantised, c.dequantised * 1e-5) << c.maximum;
        }
        Values v(0, 128);
        v.addValue(Value(0, c.maximum, 0));
        // getMaximum gives the maximum after the trip through its 8-bit code, not the raw value
        // that was added.
        EXPECT_EQ(v.getMaximum(), m);
    }
}

// The tables and cells against the literal steps, whose codes the cases above
// and the golden digests pin.
TEST(Quantiser, ServesEveryWidthExactlyLikeItsSteps) {
    std::mt19937 rng(17);
    for (int bits = 1; bits <= 13; ++bits) {
        const int h = 1 << (bits - 1);
        std::vector<float> xs = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -1e-30f, -1e-21f, -1e-19f, -2e-23f, 3e-23f};
        // Near every code boundary, ((c - h) / m)^3 give or take a few ulps.
        for (int c = 2; c < 2 * h; ++c) {
            const double r = static_cast<double>(c - h) / std::max(h - 1, 1);
            float x = static_cast<float>(r * r * r);
            // Eight steps down, then sixteen samples going up, cover the boundary from 8 floats
            // below to 7 above. At c = h the boundary is 0, so these are subnormals of both signs.
            for (int k = 0; k < 8; ++k) x = std::nextafter(x, -2.0f);
            for (int k = 0; k < 16; ++k, x = std::nextafter(x, 2.0f)) xs.push_back(x);
        }
        // Random bit patterns in [-1, 1]: every magnitude down to the subnormals.
        for (int i = 0; i < 20000; ++i) {
            // The mask clears the highest and lowest exponent bits, so the exponent field is at
            // most 126 and the value is finite and below 1 in size.
            const float x = std::bit_cast<float>(static_cast<uint32_t>(rng()) & 0xBF7FFFFFu);
            if (std::abs(x) <= 1.0f) xs.push_back(x);
        }
        for (float x : xs) ASSERT_EQ(Values::realToDigital(x, bits), Quantiser::steps(x, bits)) << x << " " << bits;
        // Many at once, as records code their entries.
        if (bits < Quantiser::kMinTableBits || bits > Quantiser::kMaxTableBits) continue;
        std::vector<uint32_t> codes(xs.size());
        Quantiser::codes(xs.data(), codes.data(), xs.size(), bits);
        for (size_t i = 0; i < xs.size(); ++i) ASSERT_EQ(static_cast<int>(codes[i]), Quantiser::steps(xs[i], bits)) << xs[i] << " " << bits;
    }
}

TEST(BandRecord, SizesOfHeadersAndEntries) {
    // F per band and bitrate, and R: the tables of the layout.
    const int f5[] = {3, 6, 7, 7, 8, 8, 9, 9, 9};
    // These arrays run parallel to kBitrates, so a bitrate added there needs an entry in each.
    const int r[] = {4, 5, 6, 7, 7, 7, 7, 7, 7};
    const int cut[] = {256, 290, 325, 360, 395, 465, 512, 512, 512};
    for (size_t i = 0; i < std::size(kBitrates); ++i) {
        const int b = kBitrates[i];
        EXPECT_EQ(FrameEncoder::getCutFrequency(b), cut[i]);
        const int widths[] = {4, 4, 5, 6, 7, f5[i]};
        int empty = 0;
        for (int band = 0; band < 6; ++band) {
            const Values v(band, b);
            EXPECT_EQ(v.getFrequencyResolution(), widths[band]) << b << " " << band;
            EXPECT_EQ(v.getIntensityResolution(), r[i]);
            EXPECT_EQ(v.getEnteteSizeInBits(false), widths[band]);
            // A band with entries adds 3 bits of resolution and 8 of maximum to its count; an
            // empty band stores the count alone.
            EXPECT_EQ(v.getEnteteSizeInBits(true), widths[band] + 11);
            // An entry is its index in F bits, then R-bit numbers: real and imaginary parts in
            // bands 0 to 3, one signed magnitude in bands 4 and 5.
            EXPECT_EQ(v.getSizeOfOneValue(), widths[band] + (band < 4 ? 2 : 1) * r[i]);
            EXPECT_EQ(v.getSizeInBits(), widths[band]);
            empty += v.getEnteteSizeInBits(false);
        }
        if (b == 64) {
            EXPECT_EQ(2 * empty, 58);
        }
    }
    Values band2(2, 160);
    band2.addValue(Value(3, 100, 100));
    // A value counts towards the size once it is marked for storing, not when it is added. Here 5
    // + 11 + 5 + 2 * 7 = 35, and for band 4 below 7 + 11 + 7 + 4 = 29.
    band2.setToStoreNextValue();
    EXPECT_EQ(band2.getSizeInBits(), 35);
    Values band4(4, 64);
    band4.addValue(Value(3, 100, 100));
    band4.setToStoreNextValue();
    EXPECT_EQ(band4.getSizeInBits(), 29);
}

TEST(BandRecord, StoreWritesCountResolutionMaximumAndEntries) {
    Values v(2, 128);  // F = 5, R = 6
    v.addValue(Value(0, 1000, -500));
    v.addValue(Value(1, 10, 10));
    v.addValue(Value(2, -200, 300));
    // realToDigital clamps beyond 1 in size, so parts like 1000 must be scaled down before they
    // are coded.
    v.unifyIntensities();
    v.setToStoreNextValue();  // the largest, bin 0
    v.setToStoreNextValue();  // then bin 2
    ByteArrayOutputStream out;
    BitWriter w(out, 8);
    v.store(w);
    EXPECT_EQ(w.getSizeInBits(), 5 + 3 + 8 + 2 * (5 + 12));
    w.close();
    ByteArrayInputStream in(out.toByteArray());
    BitReader r(in, 8);
    EXPECT_EQ(r.readInteger(5), 2);
    // The resolution is stored as R - 4, so 6 is written as 2.
    EXPECT_EQ(r.readInteger(3), 2);
    EXPECT_EQ(r.readInteger(8), Values::realToDigitalMaximum(1000, 8));
    EXPECT_EQ(r.readInteger(5), 0);
    EXPECT_EQ(r.readInteger(6), Values::realToDigital(v.getValue(0).real(), 6));
    EXPECT_EQ(r.readInteger(6), Values::realToDigital(v.getValue(0).imag(), 6));
    EXPECT_EQ(r.readInteger(5), 2);
    EXPECT_EQ(r.readInteger(6), Values::realToDigital(v.getValue(2).real(), 6));
    EXPECT_EQ(r.readInteger(6), Values::realToDigital(v.getValue(2).imag(), 6));
}

TEST(BandRecord, MagnitudesTakeTheSignOfTheLargerPart) {
    // The tie of -3 and 3 codes as positive. The parts exceed 1 and are not unified before the
    // store, so the clamp leaves just the sign to see in the code.
    const struct {
        float re, im;
        int code;  // 4 bits: +1 codes 15, -1 codes 2
    } cases[] = {{-3, 3, 15}, {-3, 2, 2}, {2, -3, 2}, {3, -2, 15}, {-2, 3, 15}};
    for (const auto& c : cases) {
        Values v(4, 64);
        v.addValue(Value(5, c.re, c.im));
        v.setToStoreNextValue();
        ByteArrayOutputStream out;
        BitWriter w(out, 4);
        v.store(w);
        w.close();
        ByteArrayInputStream in(out.toByteArray());
        BitReader r(in, 4);
        EXPECT_EQ(r.readInteger(7), 1);
        r.readInteger(11);
        EXPECT_EQ(r.readInteger(7), 5);
        EXPECT_EQ(r.readInteger(4), c.code) << c.re << " " << c.im;
    }
}
