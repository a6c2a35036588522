#include "CodecTestSupport.h"

#include "codec/FrameAllocation.h"
#include "codec/FrameLayout.h"
#include "platform/Throwable.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <vector>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// Twelve bands of coefficients, and the sets that point into them.
struct Frame {
    std::array<std::vector<float>, FrameAllocation::kSets> re, im;
    FrameAllocation::Sets sets;
};

// The allocation step by step: each band's order as adding its coefficients
// one by one gives it, the twelve offers compared afresh at every step, all
// twelve headers counted afresh.
std::array<std::set<int>, FrameAllocation::kSets> stepByStep(const Frame& f, int budget) {
    constexpr int kSets = FrameAllocation::kSets;
    std::array<std::vector<int>, kSets> order;
    for (int s = 0; s < kSets; ++s) {
        Values v(0, 64);
        for (int j = 0; j < f.sets[s].count; ++j) v.addValue(Value(j, f.re[s][j], f.im[s][j]));
        for (int i = 0; i < v.getSize(); ++i) order[s].push_back(v.getValueAtRang(i).getRang());
    }
    std::array<std::set<int>, kSets> taken;
    std::array<size_t, kSets> next{};
    int used = 0;
    for (;;) {
        int best = -1;
        float bestIntensity = 0.0f;
        for (int s = 0; s < kSets; ++s) {
            const FrameAllocation::Set& set = f.sets[s];
            if (set.m == 0.0f || next[s] >= order[s].size()) continue;
            const int j = order[s][next[s]];
            const float i = FrameAllocation::intensity(f.re[s][j], f.im[s][j], set.m);
            if (i > bestIntensity) {
                bestIntensity = i;
                best = s;
            }
        }
        if (best < 0) break;
        int headers = 0;
        for (int s = 0; s < kSets; ++s) {
            headers += f.sets[s].headerBits + (s == best || !taken[s].empty() ? frame::kHeaderExtraBits : 0);
        }
        if (used + headers + f.sets[best].entryBits > budget) break;
        taken[best].insert(order[best][next[best]++]);
        used += f.sets[best].entryBits;
    }
    return taken;
}

// Coefficients of many shapes: spectra over a wide range, small integers
// (equal moduli), repeated values, values so small that their intensity
// underflows, zeros, silent bands.
Frame randomFrame(std::mt19937& rng) {
    Frame f;
    const int shape = static_cast<int>(rng() % 5);
    std::uniform_int_distribution<int> small(-3, 3);
    std::normal_distribution<float> wide(0.0f, 1.0f);
    int room = FrameAllocation::kMostInAll;
    for (int s = 0; s < FrameAllocation::kSets; ++s) {
        const int n = std::min(room, static_cast<int>(rng() % (shape == 4 ? 12 : 130)));
        room -= n;
        for (int j = 0; j < n; ++j) {
            float re, im;
            switch (shape) {
                case 0: re = std::ldexp(wide(rng), static_cast<int>(rng() % 24)); im = std::ldexp(wide(rng), static_cast<int>(rng() % 24)); break;
                case 1: re = static_cast<float>(small(rng)) * 1000; im = static_cast<float>(small(rng)) * 1000; break;
                case 2: re = j % 3 == 0 ? 5000.0f : -3000.0f; im = j % 2 == 0 ? 4000.0f : 0.0f; break;
                case 3: re = rng() % 4 == 0 ? std::ldexp(wide(rng), -75) : std::ldexp(wide(rng), 12); im = rng() % 3 == 0 ? 0.0f : std::ldexp(wide(rng), -70); break;
                default: re = static_cast<float>(small(rng)) * 1e-30f; im = static_cast<float>(small(rng)); break;
            }
            f.re[s].push_back(re);
            f.im[s].push_back(im);
        }
        FrameAllocation::Set& set = f.sets[s];
        set.re = f.re[s].data();
        set.im = f.im[s].data();
        set.count = n;
        const int code = rng() % 6 == 0 ? 128 : 129 + static_cast<int>(rng() % 111);
        set.m = FFrameDecoder::digitalToRealMaximum(code, 8);
        set.headerBits = 3 + static_cast<int>(rng() % 7);
        set.entryBits = set.headerBits + (s % 6 >= 4 ? 1 : 2) * (4 + static_cast<int>(rng() % 4));
    }
    return f;
}

}  // namespace

TEST(FrameAllocation, ChoosesWhatTheStepByStepAllocationChooses) {
    std::mt19937 rng(2024);
    std::array<int, 3> methods{};
    int growths = 0;
    for (int round = 0; round < 3000; ++round) {
        const Frame f = randomFrame(rng);
        const int budget = static_cast<int>(rng() % 12000);
        const std::array<std::set<int>, FrameAllocation::kSets> expected = stepByStep(f, budget);
        // The first ordered zone as wide as it is, and one bucket narrower,
        // so that it has to grow now and then.
        for (const int zoneBelow : {0, -1}) {
            const FrameAllocation a(f.sets, budget, zoneBelow);
            ++methods[static_cast<size_t>(a.method())];
            growths += a.zoneGrowths();
            for (int s = 0; s < FrameAllocation::kSets; ++s) {
                std::set<int> got;
                a.forEachTaken(s, [&got](int bin) { got.insert(bin); });
                ASSERT_EQ(got, expected[static_cast<size_t>(s)]) << "round " << round << " band " << s << " budget " << budget;
                ASSERT_EQ(a.taken(s), static_cast<int>(got.size()));
            }
        }
    }
    // Every way of choosing occurred: all at once, by buckets, by ordering
    // every coefficient, and a zone that grew.
    for (const int m : methods) EXPECT_GT(m, 0);
    EXPECT_GT(growths, 0);
}

TEST(FrameAllocation, RefusesMoreCoefficientsThanAFrameHas) {
    std::vector<float> zeros(FrameAllocation::kMostCoefficients + 1, 1.0f);
    FrameAllocation::Sets sets;
    for (FrameAllocation::Set& s : sets) s = {zeros.data(), zeros.data(), 100, 1.0f, 4, 8};
    EXPECT_THROW(FrameAllocation(sets, 1000), IllegalArgumentException);
    sets[0].count = FrameAllocation::kMostCoefficients + 1;
    EXPECT_THROW(FrameAllocation(sets, 1000), IllegalArgumentException);
}
