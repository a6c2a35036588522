/*
 * Checks Pelmar's transform and sample conversions against sums written out directly and against
 * small fixed arrays. The forward FFT is held to plusSignDft and the inverse to minusSignInverse,
 * so a wrong sign, scale or bin order shows as a large difference. Inverse samples are integers,
 * cut toward zero and saturated, so the checks either allow one unit or pin exact edge values. The
 * later tests cover PCM bytes, channel mixing, resampling and time text, with the exceptions for
 * missing rows.
 */
#include "CodecTestSupport.h"

#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <complex>
#include <thread>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// The format's forward sum written out: X[k] = sum x[n] e^(+2 pi i k n / N).
std::vector<std::complex<double>> plusSignDft(const SampleRow& x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> X(n);
    for (size_t k = 0; k < n; ++k) {
        // The factor repeats every n, so k * j may be taken mod n; this keeps the angle below one
        // turn, where less precision is lost.
        for (size_t j = 0; j < n; ++j) X[k] += static_cast<double>(x[j]) * std::polar(1.0, 2 * M_PI * double(k * j % n) / n);
    }
    return X;
}

// Real part of (1/N) sum X[k] e^(-2 pi i k n / N).
std::vector<double> minusSignInverse(const std::vector<Complex>& X) {
    const size_t n = X.size();
    std::vector<double> x(n);
    for (size_t j = 0; j < n; ++j) {
        std::complex<double> s;
        for (size_t k = 0; k < n; ++k) s += std::complex<double>(X[k].re, X[k].im) * std::polar(1.0, -2 * M_PI * double(k * j % n) / n);
        x[j] = s.real() / n;
    }
    return x;
}

}  // namespace

TEST(PelmarTransform, ForwardCarriesThePlusSign) {
    SampleRow x(1024);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int32_t>(std::lround(1000 * std::sin(2 * M_PI * i / 1024.0)));
    const std::vector<Complex> X = Pelmar::FFT(x);
    // Rounding the samples to integers moves the bins by a few parts in 10^5.
    EXPECT_NEAR(X[1].re, 0.0, 50.0);
    // The plus sign in the exponent puts a sine at +1000 * 1024 / 2 = 512000 on the imaginary axis
    // of bin 1; the opposite sign would swap bins 1 and 1023.
    EXPECT_NEAR(X[1].im, 512000.0, 50.0);
    EXPECT_NEAR(X[1023].re, 0.0, 50.0);
    EXPECT_NEAR(X[1023].im, -512000.0, 50.0);

    SampleRow impulse(1024, 0);
    impulse[0] = 1;
    for (const Complex& c : Pelmar::FFT(impulse)) {
        EXPECT_EQ(c.re, 1.0);
        EXPECT_EQ(c.im, 0.0);
    }
}

TEST(PelmarTransform, MatchesTheSumsAtEveryLength) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-32768, 32767);
    for (int n : {1, 2, 8, 64, 1024, 2048}) {
        SampleRow x(static_cast<size_t>(n));
        for (int32_t& v : x) v = d(rng);
        const std::vector<Complex> X = Pelmar::FFT(x);
        const auto ref = plusSignDft(x);
        for (int k = 0; k < n; ++k) {
            // The tolerance scales with n * 32768, the largest size a bin can have; at 1024 it is
            // about 34.
            EXPECT_NEAR(X[static_cast<size_t>(k)].re, ref[static_cast<size_t>(k)].real(), 1e-6 * n * 32768) << n << " " << k;
            EXPECT_NEAR(X[static_cast<size_t>(k)].im, ref[static_cast<size_t>(k)].imag(), 1e-6 * n * 32768) << n << " " << k;
        }
        const SampleRow back = Pelmar::FFIT(X);
        // FFIT cuts toward zero, so a sample computed as 4.9999999 becomes 4 and a difference of 1
        // is allowed.
        for (int i = 0; i < n; ++i) EXPECT_LE(std::abs(back[static_cast<size_t>(i)] - x[static_cast<size_t>(i)]), 1);
    }
}

TEST(PelmarTransform, InverseTakesTheRealPartAndTruncates) {
    std::vector<Complex> X(1024, Complex{0, 0});
    X[0] = {1024, 0};
    for (int32_t v : Pelmar::FFIT(X)) EXPECT_EQ(v, 1);
    // 1023 / 1024 and its negative both cut to 0; rounding would give 1 and -1, and flooring would
    // give -1 for the negative.
    X[0] = {1023, 0};
    for (int32_t v : Pelmar::FFIT(X)) EXPECT_EQ(v, 0);
    X[0] = {-1023, 0};
    for (int32_t v : Pelmar::FFIT(X)) EXPECT_EQ(v, 0);
    X[0] = {1e300, 0};
    for (int32_t v : Pelmar::FFIT(X)) EXPECT_EQ(v, 2147483647);
    X[0] = {-1e300, 0};
    for (int32_t v : Pelmar::FFIT(X)) EXPECT_EQ(v, -2147483648);
    X[0] = {std::nan(""), 0};
    for (int32_t v : Pelmar::FFIT(X)) EXPECT_EQ(v, 0);
    // Samples alternating 3 * 2^31 (saturated) and exactly -2^31, also in the
    // Hermitian inverse.
    const double g = 1024.0 * 2147483648.0;
    // Bin 0 still holds the NaN and must be set again. It adds 2^31 to each sample and bin 512
    // adds 2^32 with alternating sign, so odd samples land on -2^31, the lowest int32, without
    // clamping.
    X[0] = {g, 0};
    X[512] = {2 * g, 0};
    const SampleRow alternating = Pelmar::FFIT(X);
    SampleRow half(1024);
    Pelmar::FFITHermitian(X.data(), half.data(), 1024);
    for (size_t i = 0; i < 1024; ++i) {
        EXPECT_EQ(alternating[i], i % 2 == 0 ? 2147483647 : -2147483648) << i;
        EXPECT_EQ(half[i], alternating[i]) << i;
    }

    // A spectrum that is not Hermitian: the real part of the whole sum.
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(-1e5, 1e5);
    std::vector<Complex> Y(64);
    for (Complex& c : Y) c = {d(rng), d(rng)};
    const SampleRow y = Pelmar::FFIT(Y);
    const std::vector<double> ref = minusSignInverse(Y);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_LE(std::abs(y[i] - std::trunc(ref[i])), 1) << i;
}

TEST(PelmarTransform, HermitianInverseEqualsTheMirroredOneToTheBit) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> d(-3e6, 3e6);
    for (int round = 0; round < 20; ++round) {
        std::vector<Complex> X(1024);
        for (size_t k = 0; k <= 512; ++k) X[k] = {d(rng), d(rng)};
        std::vector<Complex> mirrored = X;
        for (size_t k = 1; k < 512; ++k) mirrored[1024 - k] = {X[k].re, -X[k].im};
        // Bin 512 is its own mirror, so it is conjugated in place. Its factor is 1 or -1 in every
        // sample, so its imaginary part adds nothing to the real sum and could matter only through
        // rounding.
        mirrored[512].im = -X[512].im;
        SampleRow half(1024);
        Pelmar::FFITHermitian(X.data(), half.data(), 1024);
        EXPECT_EQ(half, Pelmar::FFIT(mirrored));
    }
}

TEST(PelmarTransform, RefusesLengthsThatAreNotPowersOfTwo) {
    EXPECT_THROW(Pelmar::FFT(SampleRow(1000)), IllegalArgumentException);
    EXPECT_THROW(Pelmar::FFT(SampleRow{}), IllegalArgumentException);
    EXPECT_THROW(Pelmar::FFIT(std::vector<Complex>(3)), IllegalArgumentException);
}

TEST(PelmarTransform, ThreadsShareThePlansSafely) {
    const SampleBlock s = noise(1024, 21);
    const std::vector<Complex> expected = Pelmar::FFT(s[0]);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 8; ++t) {
        // The loop changes t while threads run, so it is captured by value; the rest is shared by
        // reference and outlives the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::vector<Complex> X = Pelmar::FFT(s[0]);
                for (size_t k = 0; k < X.size(); ++k) {
                    if (X[k].re != expected[k].re || X[k].im != expected[k].im) ++mismatches;
                }
                // Lengths planned for the first time, from several threads at once.
                Pelmar::FFT(SampleRow(static_cast<size_t>(16) << (t % 4)));
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(PelmarPcm, IntToByteClampsInPlaceToPlusMinus32766) {
    SampleBlock s{{40000}, {-40000}};
    // Rows are channels, interleaved in the bytes with the low byte first: 40000 clamps to 32766 =
    // 0x7FFE, written FE 7F, and -40000 to -32766 = 0x8002, written 02 80.
    EXPECT_EQ(Pelmar::intToByte(s), (std::vector<uint8_t>{0xFE, 0x7F, 0x02, 0x80}));
    EXPECT_EQ(s, (SampleBlock{{32766}, {-32766}}));
    SampleBlock edges{{32767, -32767, -32768, 258}, {-32768, 32766, -32766, -2}};
    EXPECT_EQ(Pelmar::intToByte(edges), (std::vector<uint8_t>{0xFE, 0x7F, 0x02, 0x80, 0x02, 0x80, 0xFE, 0x7F,
                                                               0x02, 0x80, 0x02, 0x80, 0x02, 0x01, 0xFE, 0xFF}));
    SampleBlock mono{{-2}};
    EXPECT_EQ(Pelmar::intToByte(mono), (std::vector<uint8_t>{0xFE, 0xFF}));
    SampleBlock three{{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(Pelmar::intToByte(three), (std::vector<uint8_t>{1, 0, 2, 0}));
}

TEST(PelmarPcm, IntToByteFailsOnMissingRows) {
    SampleBlock none;
    EXPECT_THROW(Pelmar::intToByte(none), IndexOutOfBoundsException);
    // At the second sample the left is clamped before the right is found missing, so the call
    // fails part way and leaves its argument changed.
    SampleBlock shortRight{{40000, 40000, 40000}, {1}};
    EXPECT_THROW(Pelmar::intToByte(shortRight), IndexOutOfBoundsException);
    // The walk clamped what it reached before the missing sample.
    EXPECT_EQ(shortRight[0], (SampleRow{32766, 32766, 40000}));
}

TEST(PelmarPcm, ByteToIntReadsSigned16BitLittleEndian) {
    EXPECT_EQ(Pelmar::byteToInt({0x00, 0x80, 0xFF, 0x7F}, true), (SampleBlock{{-32768}, {32767}}));
    EXPECT_EQ(Pelmar::byteToInt({0x00, 0x80, 0xFF, 0x7F}, false), (SampleBlock{{-32768, 32767}}));
    // Stereo needs a multiple of 4 bytes and mono a multiple of 2; other sizes give a block
    // without rows, while zero stereo bytes give two empty rows.
    EXPECT_TRUE(Pelmar::byteToInt(std::vector<uint8_t>(6), true).empty());
    EXPECT_TRUE(Pelmar::byteToInt(std::vector<uint8_t>(3), true).empty());
    EXPECT_TRUE(Pelmar::byteToInt(std::vector<uint8_t>(3), false).empty());
    EXPECT_EQ(Pelmar::byteToInt({}, true), (SampleBlock{{}, {}}));
    SampleBlock s = noise(100, 2, 32768);
    // intToByte has clamped s in place by the time the two sides are compared, so samples past
    // 32766 do not break the round trip.
    EXPECT_EQ(Pelmar::byteToInt(Pelmar::intToByte(s), true), s);
}

TEST(PelmarChannels, MidSideAndBack) {
    // Mid is half the sum and side half the difference, both cut toward zero: 3 and -4 give -1 / 2
    // = 0 and 7 / 2 = 3. An odd sum loses a half in each, so the way back gives 3 and -3.
    EXPECT_EQ(Pelmar::stereoToMidSize({{3}, {-4}}), (SampleBlock{{0}, {3}}));
    EXPECT_EQ(Pelmar::midSizeToStereo({{0}, {3}}), (SampleBlock{{3}, {-3}}));
    EXPECT_EQ(Pelmar::stereoToMidSize({{-7, 7}, {0, 0}, {9, 9}}), (SampleBlock{{-3, 3}, {-3, 3}}));
    // The sum wraps in 32 bits to -2^31 before it is halved.
    EXPECT_EQ(Pelmar::stereoToMidSize({{2147483647}, {1}}), (SampleBlock{{-1073741824}, {1073741823}}));
    EXPECT_THROW(Pelmar::stereoToMidSize({{1}}), IndexOutOfBoundsException);
    EXPECT_THROW(Pelmar::midSizeToStereo({{1, 2}, {1}}), IndexOutOfBoundsException);
}

TEST(PelmarChannels, MonoToStereoKeepsTwoRowsAndCopiesRowZeroOtherwise) {
    SampleBlock two{{1, 2}, {3, 4}};
    const int32_t* row0 = two[0].data();
    const SampleBlock same = Pelmar::monoToStereo(std::move(two));
    // The equal pointer shows that the two rows were moved through, not copied.
    EXPECT_EQ(same[0].data(), row0);
    const SampleBlock one{{5, 6}};
    const SampleBlock doubled = Pelmar::monoToStereo(one);
    EXPECT_EQ(doubled, (SampleBlock{{5, 6}, {5, 6}}));
    EXPECT_NE(doubled[0].data(), one[0].data());
    EXPECT_EQ(Pelmar::monoToStereo({{1}, {2}, {3}}), (SampleBlock{{1}, {1}}));
    EXPECT_THROW(Pelmar::monoToStereo({}), IndexOutOfBoundsException);
}

TEST(PelmarResample, TakesTheSampleAtOrBeforeEachPosition) {
    EXPECT_EQ(Pelmar::resample(SampleRow{1, 2, 3, 4}, 2, 1), (SampleRow{1, 3}));
    // Output i takes the input at floor(i * from / to), so going from 1 to 2 repeats each sample.
    EXPECT_EQ(Pelmar::resample(SampleRow{1, 2, 3, 4}, 1, 2), (SampleRow{1, 1, 2, 2, 3, 3, 4, 4}));
    SampleRow x{1, 2, 3};
    const int32_t* data = x.data();
    EXPECT_EQ(Pelmar::resample(std::move(x), 44100, 44100).data(), data);
    EXPECT_EQ(Pelmar::resample(SampleBlock{{1, 2, 3, 4}, {5, 6}}, 2, 1), (SampleBlock{{1, 3}, {5}}));
    EXPECT_THROW(Pelmar::resample(SampleBlock{}, 1, 2), IndexOutOfBoundsException);
}

TEST(PelmarTime, StringTimeOfSampleCounts) {
    // The last field counts frames of 588 samples, 75 to a second of 44100: 94400 samples are 2 s
    // and 6200 over, which is 10 whole frames. Negative counts cut toward zero, and a 0 goes
    // before a frame number below 10, so -1 reads 0-1.
    const struct {
        int64_t samples;
        const char* text;
    } cases[] = {{0, "0'00\"00f"},       {44100, "0'01\"00f"}, {44099, "0'00\"74f"},  {2646000, "1'00\"00f"},
                 {7938000, "3'00\"00f"}, {-1, "0'00\"00f"},    {-588, "0'00\"0-1f"}, {944LL * 100, "0'02\"10f"}};
    for (const auto& c : cases) EXPECT_EQ(Pelmar::getStringTime(c.samples), c.text) << c.samples;
}
