#include "codec/FrameAllocation.h"

#include "codec/FrameLayout.h"
#include "codec/Value.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarnv2 {

namespace {

// Buckets of the moduli by their float bits: the exponent and five bits of
// the mantissa, steps of 1.6 to 3.1 %, counted from the largest modulus down
// to a depth of 16 octaves; the last bucket holds everything below.
constexpr int kBucketShift = 18;
constexpr int kDepth = 512;
constexpr int kWalked = kDepth + 8;  // the buckets, and as many empty ones as make groups of eight
// Below this modulus an intensity may be 0 or stray from the modulus: the
// squares of the coefficient divided by the band maximum (at most 5e7)
// underflow.
constexpr uint32_t kTiny = std::bit_cast<uint32_t>(0x1p-34f);
// Above the bits of every modulus (infinity included).
constexpr uint32_t kAboveAll = 0x7F800001u;

// The order of a band: (~modulus bits, band, tie) ascending, 64 bits.
// Among equal moduli, those not below any modulus before them come first,
// the latest first, then the others in bin order (the order that inserting
// them one by one gives).
uint64_t orderKey(uint32_t modulus, int set, uint32_t tie) {
    return (static_cast<uint64_t>(~modulus) << 32) | (static_cast<uint64_t>(set) << 16) | tie;
}
uint32_t frontTie(int bin) { return 0x7FFFu - static_cast<uint32_t>(bin); }
uint32_t laterTie(int bin) { return 0x8000u + static_cast<uint32_t>(bin); }
int setOfOrder(uint64_t k) { return static_cast<int>((k >> 16) & 0xFF); }
int binOfOrder(uint64_t k) {
    const uint32_t tie = static_cast<uint32_t>(k & 0xFFFF);
    return tie >= 0x8000u ? static_cast<int>(tie - 0x8000u) : static_cast<int>(0x7FFFu - tie);
}

// The order of the winners: (~intensity bits, band, place in the band's
// order, bin) ascending. Intensities here are above 0.
uint64_t winnerKey(float intensity, int set, int place, int bin) {
    return (static_cast<uint64_t>(~std::bit_cast<uint32_t>(intensity)) << 32) | (static_cast<uint64_t>(set) << 24) |
           (static_cast<uint64_t>(place) << 12) | static_cast<uint64_t>(bin);
}
float intensityOfWinner(uint64_t k) { return std::bit_cast<float>(~static_cast<uint32_t>(k >> 32)); }
int setOfWinner(uint64_t k) { return static_cast<int>((k >> 24) & 0xFF); }
int binOfWinner(uint64_t k) { return static_cast<int>(k & 0xFFF); }

// A run of equal moduli of one band, keyed as if none came first: those
// before the band's first larger modulus come first.
void orderTies(const uint32_t* modulus, int count, uint64_t* run, int n) {
    const uint32_t m = ~static_cast<uint32_t>(run[0] >> 32);
    int larger = 0;
    while (larger < count && modulus[larger] <= m) ++larger;
    for (int i = 0; i < n; ++i) {
        const int bin = binOfOrder(run[i]);
        run[i] = orderKey(m, setOfOrder(run[i]), bin < larger ? frontTie(bin) : laterTie(bin));
    }
    std::sort(run, run + n);
}

// Moduli (Value::mod) of n coefficients as float bits, with the largest,
// the smallest above 0 and how many are above 0.
struct Spread {
    uint32_t largest = 0;
    uint32_t smallest = std::numeric_limits<uint32_t>::max();
    int positive = 0;
};

Spread moduli(const float* re, const float* im, uint32_t* bits, int n) {
    std::array<float, FrameAllocation::kMostCoefficients> mod;
    Value::mod(re, im, mod.data(), n);
    std::memcpy(bits, mod.data(), sizeof(float) * static_cast<size_t>(n));
    Spread r;
    int k = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 most = zero;
    __m128 least = infinity;
    __m128i zeros = _mm_setzero_si128();
    for (; k + 4 <= n; k += 4) {
        const __m128 m = _mm_loadu_ps(mod.data() + k);
        const __m128 isZero = _mm_cmpeq_ps(m, zero);
        most = _mm_max_ps(most, m);
        least = _mm_min_ps(least, _mm_or_ps(_mm_and_ps(isZero, infinity), _mm_andnot_ps(isZero, m)));
        zeros = _mm_sub_epi32(zeros, _mm_castps_si128(isZero));
    }
    alignas(16) float mostLanes[4], leastLanes[4];
    alignas(16) int32_t zeroLanes[4];
    _mm_store_ps(mostLanes, most);
    _mm_store_ps(leastLanes, least);
    _mm_store_si128(reinterpret_cast<__m128i*>(zeroLanes), zeros);
    r.positive = k;
    for (int i = 0; i < 4; ++i) {
        r.largest = std::max(r.largest, std::bit_cast<uint32_t>(mostLanes[i]));
        if (leastLanes[i] != std::numeric_limits<float>::infinity()) r.smallest = std::min(r.smallest, std::bit_cast<uint32_t>(leastLanes[i]));
        r.positive -= zeroLanes[i];
    }
#endif
    for (; k < n; ++k) {
        r.largest = std::max(r.largest, bits[k]);
        if (bits[k] != 0) {
            r.smallest = std::min(r.smallest, bits[k]);
            ++r.positive;
        }
    }
    return r;
}

// The first bucket at which the running sum of the buckets' bits (four
// sums each) exceeds room, or -1.
int firstOver(const std::array<std::array<uint16_t, 4>, kWalked>& bits, int room) {
    int total = 0;
    int d = 0;
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi16(1);
    for (; d + 8 <= kWalked; d += 8) {
        const auto* p = reinterpret_cast<const __m128i*>(bits[static_cast<size_t>(d)].data());
        const __m128i pairs = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_load_si128(p), ones), _mm_madd_epi16(_mm_load_si128(p + 1), ones)),
                                            _mm_add_epi32(_mm_madd_epi16(_mm_load_si128(p + 2), ones), _mm_madd_epi16(_mm_load_si128(p + 3), ones)));
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), pairs);
        const int group = lanes[0] + lanes[1] + lanes[2] + lanes[3];
        if (total + group > room) break;
        total += group;
    }
#endif
    for (; d < kWalked; ++d) {
        const auto& b = bits[static_cast<size_t>(d)];
        total += b[0] + b[1] + b[2] + b[3];
        if (total > room) return d;
    }
    return -1;
}

// f(j) for each j with lo <= m[j] < hi, ascending (moduli are the bits of
// non-negative floats: below 2^31, so they compare as signed integers too).
template <typename F>
void forEachInRange(const uint32_t* m, int n, uint32_t lo, uint32_t hi, F f) {
    lo = std::min(lo, kAboveAll);
    hi = std::min(hi, kAboveAll);
    int j = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi32(static_cast<int>(lo) - 1);
    const __m128i above = _mm_set1_epi32(static_cast<int>(hi));
    for (; j + 4 <= n; j += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + j));
        const __m128i in = _mm_and_si128(_mm_cmpgt_epi32(v, below), _mm_cmplt_epi32(v, above));
        for (int bits = _mm_movemask_ps(_mm_castsi128_ps(in)); bits != 0; bits &= bits - 1) f(j + std::countr_zero(static_cast<unsigned>(bits)));
    }
#endif
    for (; j < n; ++j) {
        if (m[j] >= lo && m[j] < hi) f(j);
    }
}

}  // namespace

// The moduli of every band that can be chosen from, as float bits.
struct FrameAllocation::Moduli {
    std::array<uint32_t, kMostInAll> bits;
    std::array<int, kSets> at{};        // where each band's begin
    std::array<int, kSets> positive{};  // moduli above 0
    std::array<uint32_t, kSets> largest{};
    uint32_t top = 0;  // the largest of all
    uint32_t smallest = std::numeric_limits<uint32_t>::max();  // the smallest above 0
    int eligible = 0;

    explicit Moduli(const Sets& sets) {
        int at0 = 0;
        for (int s = 0; s < kSets; ++s) {
            const Set& set = sets[static_cast<size_t>(s)];
            at[static_cast<size_t>(s)] = at0;
            if (set.m == 0.0f) continue;
            const Spread spread = moduli(set.re, set.im, bits.data() + at0, set.count);
            largest[static_cast<size_t>(s)] = spread.largest;
            positive[static_cast<size_t>(s)] = spread.positive;
            smallest = std::min(smallest, spread.smallest);
            top = std::max(top, spread.largest);
            eligible += spread.positive;
            at0 += set.count;
        }
    }
    const uint32_t* of(int s) const { return bits.data() + at[static_cast<size_t>(s)]; }
};

// What the coefficients chosen so far take.
struct FrameAllocation::Tally {
    std::array<int, kSets> taken{};
    int headers = 0;  // of twelve empty records
    int entries = 0;  // bits
    int nonEmpty = 0;

    explicit Tally(const Sets& sets) {
        for (const Set& set : sets) headers += set.headerBits;
    }

    void add(const Set& set, int s, int n) {
        if (n == 0) return;
        if (taken[static_cast<size_t>(s)] == 0) ++nonEmpty;
        taken[static_cast<size_t>(s)] += n;
        entries += n * set.entryBits;
    }
    // Whether one more of band s fits: all twelve headers, s counted as non-empty.
    bool fits(const Sets& sets, int s, int budget) const {
        const int extra = frame::kHeaderExtraBits * (nonEmpty + (taken[static_cast<size_t>(s)] == 0 ? 1 : 0));
        return entries + headers + extra + sets[static_cast<size_t>(s)].entryBits <= budget;
    }
};

float FrameAllocation::intensity(float re, float im, float m) {
    const float a = re / m;
    const float b = im / m;
    return m * Value::mod(a, b);
}

FrameAllocation::FrameAllocation(const Sets& sets, int budget, int zoneBelow) {
    int all = 0;
    for (const Set& set : sets) {
        if (set.count < 0 || set.count > kMostCoefficients) throw IllegalArgumentException("A band of " + std::to_string(set.count) + " coefficients");
        if (set.m != 0.0f) all += set.count;
    }
    if (all > kMostInAll) throw IllegalArgumentException(std::to_string(all) + " coefficients in a frame");
    if (zoneBelow < -1) throw IllegalArgumentException("Zone of " + std::to_string(zoneBelow) + " buckets");
    const Moduli mod(sets);
    if (takeEverything(sets, mod, budget)) {
        method_ = 0;
    } else if (byBuckets(sets, mod, budget, zoneBelow)) {
        method_ = 1;
    } else {
        taken_.fill(0);
        for (auto& words : marks_) words.fill(0);
        inOrder(sets, mod, budget, 0, std::numeric_limits<uint32_t>::max(), Tally(sets));
        method_ = 2;
    }
}

// Every modulus above 0 of every band when all of them fit, and none of
// them lies where an intensity could be 0: a band's order ends with its
// moduli of 0, and these alone have intensity 0.
bool FrameAllocation::takeEverything(const Sets& sets, const Moduli& mod, int budget) {
    if (mod.eligible > 0 && mod.smallest < kTiny) return false;
    Tally t(sets);
    for (int s = 0; s < kSets; ++s) t.add(sets[static_cast<size_t>(s)], s, mod.positive[static_cast<size_t>(s)]);
    if (t.headers + t.entries + frame::kHeaderExtraBits * t.nonEmpty > budget) return false;
    for (int s = 0; s < kSets; ++s) {
        if (mod.positive[static_cast<size_t>(s)] == 0) continue;
        const uint32_t* m = mod.of(s);
        for (int j = 0; j < sets[static_cast<size_t>(s)].count; ++j) {
            if (m[j] != 0) mark(s, j);
        }
    }
    taken_ = t.taken;
    return true;
}

bool FrameAllocation::byBuckets(const Sets& sets, const Moduli& mod, int budget, int zoneBelow) {
    if (mod.eligible == 0) return false;
    const int top = static_cast<int>(mod.top >> kBucketShift);
    const auto depthOf = [top](uint32_t m) { return std::min(top - static_cast<int>(m >> kBucketShift), kDepth); };
    // The bits of each bucket: its entries, and the extra header bits of a
    // band whose largest modulus it holds (a band's first coefficient in its
    // order). Four sums side by side, so that neighbouring bins, often in
    // one bucket, do not wait for each other. Moduli of 0 land in the lowest
    // bucket or the last one; their bits there only ever make the buckets
    // look fuller than they are.
    alignas(16) std::array<std::array<uint16_t, 4>, kWalked> bits{};
    for (int s = 0; s < kSets; ++s) {
        const Set& set = sets[static_cast<size_t>(s)];
        if (mod.positive[static_cast<size_t>(s)] == 0) continue;
        const uint32_t* m = mod.of(s);
        const auto e = static_cast<uint16_t>(set.entryBits);
        for (int j = 0; j < set.count; ++j) bits[static_cast<size_t>(depthOf(m[j]))][static_cast<size_t>(j) % 4] += e;
        bits[static_cast<size_t>(depthOf(mod.largest[static_cast<size_t>(s)]))][0] += frame::kHeaderExtraBits;
    }
    // The first bucket where the budget runs out, found eight buckets at a time.
    const int out = firstOver(bits, budget - Tally(sets).headers);
    const int fits = out - 1;  // the deepest bucket down to which everything fits
    const auto edge = [top](int d) { return d >= kDepth || top - d <= 0 ? 0u : static_cast<uint32_t>(top - d) << kBucketShift; };
    if (out < 0 || (fits >= 0 && edge(fits) < kTiny)) return false;
    // Coefficients more than two buckets above `fits` are taken: all that
    // can come before them lies at most one bucket lower, where everything
    // fits. The zone from two buckets above it holds every coefficient whose
    // choice, or whose place among the uncertain ones, is open.
    const int first = std::max(fits - 2, 0);
    const uint32_t upper = fits - 3 >= 0 ? edge(fits - 3) : std::numeric_limits<uint32_t>::max();
    Tally certain(sets);
    if (fits - 3 >= 0) {
        for (int s = 0; s < kSets; ++s) {
            if (mod.positive[static_cast<size_t>(s)] == 0) continue;
            int n = 0;
            forEachInRange(mod.of(s), sets[static_cast<size_t>(s)].count, upper, kAboveAll, [&](int j) {
                mark(s, j);
                ++n;
            });
            certain.add(sets[static_cast<size_t>(s)], s, n);
        }
    }
    for (int last = std::max(out + zoneBelow, first);; last += 4, ++growths_) {
        if (inOrder(sets, mod, budget, edge(last), upper, certain)) return true;
        if (edge(last) == 0) return false;
    }
}

// The coefficients of moduli in [lower, upper) (above 0) in their order,
// after those at and above upper, which are taken. False when the choices
// reach down to where coefficients below lower could come first; nothing is
// marked then.
bool FrameAllocation::inOrder(const Sets& sets, const Moduli& mod, int budget, uint32_t lower, uint32_t upper, Tally t) {
    std::array<uint64_t, kMostInAll> order;
    int n = 0;
    for (int s = 0; s < kSets; ++s) {
        if (mod.positive[static_cast<size_t>(s)] == 0) continue;
        const uint32_t* m = mod.of(s);
        forEachInRange(m, sets[static_cast<size_t>(s)].count, std::max(lower, 1u), upper,
                       [&](int j) { order[static_cast<size_t>(n++)] = orderKey(m[j], s, laterTie(j)); });
    }
    std::sort(order.begin(), order.begin() + n);

    // Each band's offers in its order, their intensities as running minima
    // (those above upper are larger than any here). They nearly always come
    // in the winners' order already.
    std::array<float, kSets> least;
    least.fill(std::numeric_limits<float>::infinity());
    std::array<bool, kSets> stopped{};
    std::array<int, kSets> place{};
    std::array<uint64_t, kMostInAll> winners;
    int offers = 0;
    bool sorted = true;
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n && (order[static_cast<size_t>(i + 1)] >> 16) == (order[static_cast<size_t>(i)] >> 16)) {
            int e = i + 2;
            while (e < n && (order[static_cast<size_t>(e)] >> 16) == (order[static_cast<size_t>(i)] >> 16)) ++e;
            const int s = setOfOrder(order[static_cast<size_t>(i)]);
            orderTies(mod.of(s), sets[static_cast<size_t>(s)].count, &order[static_cast<size_t>(i)], e - i);
        }
        const uint64_t k = order[static_cast<size_t>(i)];
        const size_t s = static_cast<size_t>(setOfOrder(k));
        if (stopped[s]) continue;
        const int bin = binOfOrder(k);
        const float v = intensity(sets[s].re[bin], sets[s].im[bin], sets[s].m);
        if (!(v > 0.0f)) {
            stopped[s] = true;
            continue;
        }
        least[s] = std::min(least[s], v);
        const uint64_t w = winnerKey(least[s], static_cast<int>(s), place[s]++, bin);
        sorted = sorted && (offers == 0 || w > winners[static_cast<size_t>(offers - 1)]);
        winners[static_cast<size_t>(offers++)] = w;
    }
    if (!sorted) std::sort(winners.begin(), winners.begin() + offers);

    // Coefficients left out below have moduli under lower; their
    // intensities exceed their moduli by a few roundings at most.
    const double bound = static_cast<double>(std::bit_cast<float>(lower)) * (1.0 + 0x1p-20) + 0x1p-40;
    int chosen = 0;
    bool ended = false;
    for (; chosen < offers; ++chosen) {
        const uint64_t k = winners[static_cast<size_t>(chosen)];
        if (lower != 0 && static_cast<double>(intensityOfWinner(k)) < bound) return false;
        const int s = setOfWinner(k);
        if (!t.fits(sets, s, budget)) {
            ended = true;
            break;
        }
        t.add(sets[static_cast<size_t>(s)], s, 1);
    }
    if (!ended && lower != 0) return false;
    for (int w = 0; w < chosen; ++w) mark(setOfWinner(winners[static_cast<size_t>(w)]), binOfWinner(winners[static_cast<size_t>(w)]));
    taken_ = t.taken;
    return true;
}

}  // namespace zarnv2
