#pragma once
// The frame encoder's choice of coefficients: one at a time, always the
// strongest one left anywhere in the frame, until the next one would not fit.
//
// The rule, step by step: every band offers its next coefficient in modulus
// order (the band's own order, largest first, equal moduli by their tie
// rule); the band whose offer has the largest intensity wins, the first of
// equal ones; an offer that is not above 0 stops its band for good. The
// intensity is the band maximum M times the modulus of the coefficient
// divided by M, each step rounded to float. The winner is taken when the
// bits chosen so far, all twelve record headers (the winner's counted as
// non-empty) and its entry fit into the budget; the first winner that does
// not fit ends the allocation.
//
// The same choices, computed in bulk:
// - Running minima. A band's intensities need not fall along its modulus
//   order. Taking the running minimum along the order instead gives the same
//   winners at every step (a band only ever offers a coefficient above one
//   it just gave while it keeps winning anyway), and with falling offers the
//   winners come in the order of one sort of all offers: intensity falling,
//   then band, then place in the band's order.
// - Intensity is modulus. Above 2^-34 an intensity is its coefficient's
//   modulus within a relative 2^-21 (a few roundings), and above 0. Counted
//   in buckets of the moduli' float bits (steps of about 2 %), coefficients
//   two buckets apart come in bucket order, so that the bits of whole buckets
//   tell where the budget ends: every coefficient more than two buckets above
//   the bucket where it runs out is taken. Only the few buckets around that
//   point are put in order; should the choices reach the lowest of them, more
//   buckets are added.
// - When everything fits, the order does not matter.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace zarnv2 {

class FrameAllocation {
public:
    static constexpr int kSets = 12;               // the bands, channel 0 first
    static constexpr int kMostCoefficients = 512;  // per band
    static constexpr int kMostInAll = 1024;        // in a frame: two channels of 512 bins

    // One band's coefficients in bin order.
    struct Set {
        const float* re = nullptr;
        const float* im = nullptr;
        int count = 0;
        float m = 0.0f;  // the band maximum as it dequantises; 0: nothing of the band is chosen
        int headerBits = 0;  // an empty record
        int entryBits = 0;
    };
    using Sets = std::array<Set, kSets>;

    // zoneBelow: how many buckets below the one where the budget runs out the
    // first ordered zone reaches (at least -1; tests choose -1 so that the
    // zone grows).
    FrameAllocation(const Sets& sets, int budget, int zoneBelow = 0);

    int taken(int set) const { return taken_[static_cast<size_t>(set)]; }
    bool isTaken(int set, int bin) const {
        return (marks_[static_cast<size_t>(set)][static_cast<size_t>(bin) / 64] >> (bin % 64) & 1) != 0;
    }
    // f(bin) for the chosen coefficients of a set, ascending.
    template <typename F>
    void forEachTaken(int set, F f) const {
        const auto& words = marks_[static_cast<size_t>(set)];
        for (size_t w = 0; w < words.size(); ++w) {
            for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) f(static_cast<int>(64 * w) + std::countr_zero(bits));
        }
    }
    // How the last choice was made: 0 all at once, 1 by buckets, 2 by
    // ordering every coefficient; and how often the ordered zone grew.
    int method() const { return method_; }
    int zoneGrowths() const { return growths_; }

    // The intensity of a coefficient of a band whose maximum dequantises to m.
    static float intensity(float re, float im, float m);

private:
    struct Moduli;
    struct Tally;
    bool takeEverything(const Sets& sets, const Moduli& mod, int budget);
    bool byBuckets(const Sets& sets, const Moduli& mod, int budget, int zoneBelow);
    bool inOrder(const Sets& sets, const Moduli& mod, int budget, uint32_t lower, uint32_t upper, Tally t);
    void mark(int set, int bin) { marks_[static_cast<size_t>(set)][static_cast<size_t>(bin) / 64] |= uint64_t{1} << (bin % 64); }

    std::array<int, kSets> taken_{};
    std::array<std::array<uint64_t, kMostCoefficients / 64>, kSets> marks_{};
    int method_ = 0;
    int growths_ = 0;
};

}  // namespace zarnv2
