/*
 * Checks the list of complex coefficients the encoder picks from: single values compare by
 * modulus, a band takes them one at a time or in bulk, and marking for storage then runs from the
 * strongest down. Two helpers build a band from plain moduli and read it back as arrival numbers,
 * so that an expected order can be written as small integers. The last test covers the plain item
 * list of Reportable.
 */
#include "CodecTestSupport.h"

#include "codec/Reportable.h"
#include "codec/Values.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// getValueAtRang counts places in modulus order, while getRang gives the number a value was
// created with; the result therefore maps each place to an arrival number.
std::vector<int> rangsInModulusOrder(const Values& v) {
    std::vector<int> r;
    for (int i = 0; i < v.getSize(); ++i) r.push_back(v.getValueAtRang(i).getRang());
    return r;
}

// With an imaginary part of 0, a non-negative real part is itself the modulus, so equal inputs are
// exact ties.
Values added(const std::vector<float>& moduli) {
    Values v(3, 192);
    for (size_t i = 0; i < moduli.size(); ++i) v.addValue(Value(static_cast<int>(i), moduli[i], 0));
    return v;
}

}  // namespace

// Only the modulus decides: (3, -4) and (0, 5) both have 5 and compare as 0. A null pointer or a
// NaN modulus gives -2, apart from the ordinary -1 and 1. divide(2) halves both parts and the
// modulus, 5 to 2.5, and leaves the number and the mark as they were.
TEST(Value, ModulusComparisonAndText) {
    const Value v(7, 3, -4);
    EXPECT_EQ(v.mod(), 5.0f);
    const Value w(1, 0, 5);
    const Value n(2, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(v.compareTo(&w), 0);
    EXPECT_EQ(v.compareTo(nullptr), -2);
    EXPECT_EQ(v.compareTo(&n), -2);
    EXPECT_EQ(Value(0, 6, 0).compareTo(&v), 1);
    EXPECT_EQ(Value(0, 1, 0).compareTo(&v), -1);
    Value d(7, 3, -4);
    d.setToStore(true);
    d.divide(2);
    EXPECT_EQ(d.toString(), "(7 # 1.5 # -2.0 # true # 2.5)");
    EXPECT_EQ(FrameEncoder::mod(3, 4), 5);
    EXPECT_EQ(FrameEncoder::mod(1.0f, 1.0f), static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(FrameEncoder::abs(-0.0f), 0.0f);
    EXPECT_EQ(FrameEncoder::abs(-3), 3);
}

// The fourth case uses every tie rule: 1, 2, 3 give 2 1 0; the second 2 goes behind its equal, 2 1
// 3 0; the second 1 goes to the end, 2 1 3 0 4; the second 3 goes in front, 5 2 1 3 0 4; the 0
// comes last.
TEST(Values, KeepsModulusOrderAsCoefficientsArrive) {
    const struct {
        std::vector<float> moduli;
        std::vector<int> order;
    } cases[] = {
        {{5, 1, 3, 3}, {0, 2, 3, 1}},           // equal inside the list: after the equal one
        {{3, 3, 3}, {2, 1, 0}},                 // equal to the first: in front
        {{5, 1, 1}, {0, 1, 2}},                 // equal to the last: after it
        {{1, 2, 3, 2, 1, 3, 0}, {5, 2, 1, 3, 0, 4, 6}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(rangsInModulusOrder(added(c.moduli)), c.order);
}

TEST(Values, BinsAtOnceGiveTheStateOfOneAddValuePerBin) {
    std::mt19937 rng(23);
    for (int round = 0; round < 400; ++round) {
        // Small integer parts make equal moduli common.
        const int count = 1 + static_cast<int>(rng() % 261);
        // Odd rounds keep the parts within -4 to 4, where ties are frequent; even rounds may reach
        // 5000 either way.
        const int spread = 1 + static_cast<int>(rng() % (round % 2 ? 4 : 5000));
        std::uniform_int_distribution<int> d(-spread, spread);
        std::vector<Complex> bins(static_cast<size_t>(count));
        for (Complex& c : bins) c = {static_cast<double>(d(rng)) + (round % 3 ? 0.0 : 0.25), static_cast<double>(d(rng))};
        Values one(5, 320);
        for (int j = 0; j < count; ++j) one.addValue(Value(j, static_cast<float>(bins[static_cast<size_t>(j)].re), static_cast<float>(bins[static_cast<size_t>(j)].im)));
        // Bins at once, then (every other round) the last ones one by one.
        Values batch(5, 320);
        // Even rounds may split at 0, so addBins has to accept an empty run, and the state it
        // leaves must be one that addValue can continue from.
        const int split = round % 2 ? count : static_cast<int>(rng() % static_cast<unsigned>(count + 1));
        batch.addBins(bins.data(), split);
        for (int j = split; j < count; ++j) batch.addValue(Value(j, static_cast<float>(bins[static_cast<size_t>(j)].re), static_cast<float>(bins[static_cast<size_t>(j)].im)));
        ASSERT_EQ(rangsInModulusOrder(batch), rangsInModulusOrder(one)) << round;
        EXPECT_EQ(batch.getMaximum(), one.getMaximum());
        EXPECT_EQ(batch.getWeight(), one.getWeight());
        EXPECT_EQ(batch.toString(), one.toString());
    }
}

// Moduli 5, 10 and 0 give the weight 15 and the average 15 / 3. The 8.0 in the text is the largest
// absolute part, not the largest modulus, which is 10. An empty band has no average and answers
// NaN.
TEST(Values, SumsMaximumAndAverage) {
    Values v(0, 64);
    v.addValue(Value(0, 3, -4));
    v.addValue(Value(1, -6, 8));
    v.addValue(Value(2, 0, 0));
    EXPECT_EQ(v.getWeight(), 15.0f);
    EXPECT_EQ(v.getAverage(), 5.0f);
    EXPECT_EQ(v.getSize(), 3);
    EXPECT_EQ(v.getValue(1).getRang(), 1);
    EXPECT_THROW(v.getValue(3), IndexOutOfBoundsException);
    EXPECT_THROW(v.getValueAtRang(-1), IndexOutOfBoundsException);
    EXPECT_TRUE(std::isnan(Values(0, 64).getAverage()));
    EXPECT_EQ(v.toString().substr(0, 15), "3 vF=8.0 15.0\n(");
}

// getMaximum gives a coded step, not the raw part: 25 becomes about 24.41, and 24 falls to 0.
// Since (24, 10) has modulus 26, it is the larger part that counts, not the modulus. After a zero
// maximum the intensity is NaN or infinite, so code that compares intensities has to expect both.
TEST(Values, MaximumBelowTheFirstCodeEmptiesTheBand) {
    Values quiet(1, 128);
    quiet.addValue(Value(0, 24, 10));
    EXPECT_EQ(quiet.getMaximum(), 0.0f);
    quiet.unifyIntensities();
    EXPECT_TRUE(std::isnan(quiet.getIntensityOfNextValue()) || std::isinf(quiet.getIntensityOfNextValue()));
    Values heard(1, 128);
    heard.addValue(Value(0, 25, 10));
    EXPECT_NEAR(heard.getMaximum(), 24.4095, 1e-3);
    heard.unifyIntensities();
    EXPECT_GT(heard.getIntensityOfNextValue(), 0.0f);
}

// Marking follows the moduli 9, 4, 2, which are numbers 1, 2 and 0. The fourth call must leave the
// count at 3, because unmarking then has to release number 0, the last one marked.
TEST(Values, MarksAndUnmarksInModulusOrder) {
    Values v = added({2, 9, 4});
    EXPECT_EQ(v.getToStoreValues(), 0);
    const float m = v.getMaximum();
    EXPECT_EQ(v.getIntensityOfNextValue(), m * 9.0f);
    v.setToStoreNextValue();
    EXPECT_TRUE(v.getValue(1).isToStore());
    EXPECT_EQ(v.getIntensityOfNextValue(), m * 4.0f);
    v.setToStoreNextValue();
    v.setToStoreNextValue();
    v.setToStoreNextValue();  // none left: nothing happens
    EXPECT_EQ(v.getToStoreValues(), 3);
    EXPECT_EQ(v.getIntensityOfNextValue(), 0.0f);
    v.setNotToStoreLastValue();
    EXPECT_FALSE(v.getValue(0).isToStore());
    EXPECT_EQ(v.getToStoreValues(), 2);
}

// The empty std::any is dropped rather than stored, which is why "x" sits at 1 and nothing at 2.
TEST(Reportable, KeepsItemsAndAnswersNullOutsideTheList) {
    Reportable r;
    r.addInfo(1.5f);
    r.addInfo(std::any());
    r.addInfo(std::string("x"));
    ASSERT_NE(r.getInfo(0), nullptr);
    EXPECT_EQ(std::any_cast<float>(*r.getInfo(0)), 1.5f);
    EXPECT_EQ(std::any_cast<std::string>(*r.getInfo(1)), "x");
    EXPECT_EQ(r.getInfo(2), nullptr);
    EXPECT_EQ(r.getInfo(-1), nullptr);
}
