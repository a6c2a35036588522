#include "codec/Values.h"

#include "codec/BitWriter.h"
#include "codec/FFrameDecoder.h"
#include "codec/FrameLayout.h"
#include "platform/NumberText.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <mutex>

namespace zarnv2 {

namespace {

float absf(float x) { return x > 0 ? x : -x; }

// The quantiser's own steps, each rounded to float.
int quantise(float x, int bits) {
    const int h = 1 << (bits - 1);
    const float m = static_cast<float>(h - 1);
    if (x > 1.0f) x = 1.0f;
    if (x < -1.0f) x = -1.0f;
    const float r = static_cast<float>(std::cbrt(static_cast<double>(x)));
    float t = r * m;
    // A negative value moves one step toward zero before it is truncated.
    if (t < 0) t = t + 1.0f;
    return toInt(t) + h;
}

// Just below zero, t + 1 rounds up to 1 and gives the code h + 1 to values
// that are all but zero: the one place where the code does not grow with x.
// Values in this zone are coded by the steps themselves.
constexpr float kTinyNegative = -1e-20f;

// Maps floats to unsigned keys in the same order.
uint32_t orderKey(float f) {
    const uint32_t b = std::bit_cast<uint32_t>(f);
    return (b & 0x80000000u) != 0 ? ~b : (b | 0x80000000u);
}

float fromOrderKey(uint32_t k) { return std::bit_cast<float>((k & 0x80000000u) != 0 ? (k & 0x7FFFFFFFu) : ~k); }

// The cube root makes the quantiser the costliest step of a frame. Outside
// the zone above the code grows with x, so it is a step function: per width
// the smallest x of every code, found by bisection over the floats with the
// quantiser's own steps, serves it exactly.
class Thresholds {
public:
    static constexpr int kMinBits = 2;
    static constexpr int kEagerBits = 8;  // the widths the encoder uses are built at once
    static constexpr int kMaxBits = 12;

    static const std::vector<float>& of(int bits) {
        static Thresholds t;
        const size_t i = static_cast<size_t>(bits - kMinBits);
        if (bits > kEagerBits) std::call_once(t.built_[i], [&] { t.table_[i] = build(bits); });
        return t.table_[i];
    }

    // 2 + the number of thresholds at or below x (x in [-1, 1]): a search of
    // fixed steps over the 2^bits entries, the last of them padding above 1.
    static int code(const std::vector<float>& first, float x) {
        const float* t = first.data();
        size_t below = 0;
        for (size_t step = first.size() / 2; step > 0; step /= 2) below += t[below + step - 1] <= x ? step : 0;
        return 2 + static_cast<int>(below);
    }

    // The code of x with `bits` bits, whose thresholds are `first`.
    static int codeOf(const std::vector<float>& first, float x, int bits) {
        if (outsideTheSteps(x)) return quantise(x, bits);
        return code(first, clamp(x));
    }

    // codeOf of xs[0 .. n) into codes: four searches side by side, so that
    // their loads overlap.
    static void codesOf(const std::vector<float>& first, const float* xs, uint32_t* codes, size_t n, int bits) {
        const float* t = first.data();
        size_t k = 0;
        for (; k + 4 <= n; k += 4) {
            const float x0 = clamp(xs[k]), x1 = clamp(xs[k + 1]), x2 = clamp(xs[k + 2]), x3 = clamp(xs[k + 3]);
            size_t b0 = 0, b1 = 0, b2 = 0, b3 = 0;
            for (size_t step = first.size() / 2; step > 0; step /= 2) {
                b0 += t[b0 + step - 1] <= x0 ? step : 0;
                b1 += t[b1 + step - 1] <= x1 ? step : 0;
                b2 += t[b2 + step - 1] <= x2 ? step : 0;
                b3 += t[b3 + step - 1] <= x3 ? step : 0;
            }
            codes[k] = static_cast<uint32_t>(2 + b0);
            codes[k + 1] = static_cast<uint32_t>(2 + b1);
            codes[k + 2] = static_cast<uint32_t>(2 + b2);
            codes[k + 3] = static_cast<uint32_t>(2 + b3);
        }
        for (; k < n; ++k) codes[k] = static_cast<uint32_t>(code(first, clamp(xs[k])));
        for (k = 0; k < n; ++k) {
            if (outsideTheSteps(xs[k])) codes[k] = static_cast<uint32_t>(quantise(xs[k], bits));
        }
    }

private:
    // NaN and the zone just below zero are coded by the steps themselves.
    static bool outsideTheSteps(float x) { return std::isnan(x) || (x < 0 && x > kTinyNegative); }
    static float clamp(float x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); }

    Thresholds() {
        for (int bits = kMinBits; bits <= kEagerBits; ++bits) table_[static_cast<size_t>(bits - kMinBits)] = build(bits);
    }

    static int steppedCode(float x, int bits) {
        return (x < 0 && x > kTinyNegative) ? (1 << (bits - 1)) : quantise(x, bits);
    }

    // first[c - 3] = the smallest x in [-1, 1] whose code is c or more; -1
    // itself has the code 2. Padding above 1 makes 2^bits entries.
    static std::vector<float> build(int bits) {
        const int top = (1 << bits) - 1;
        std::vector<float> first;
        first.reserve(static_cast<size_t>(1) << bits);
        uint32_t lo = orderKey(-1.0f);
        const uint32_t hi = orderKey(1.0f);
        for (int c = 3; c <= top; ++c) {
            uint32_t a = lo, b = hi;
            while (a < b) {
                const uint32_t mid = a + (b - a) / 2;
                if (steppedCode(fromOrderKey(mid), bits) >= c) b = mid;
                else a = mid + 1;
            }
            first.push_back(fromOrderKey(a));
            lo = a;
        }
        first.resize(static_cast<size_t>(1) << bits, std::numeric_limits<float>::infinity());
        return first;
    }

    std::array<std::once_flag, kMaxBits - kMinBits + 1> built_;
    std::array<std::vector<float>, kMaxBits - kMinBits + 1> table_;
};

// Bands 4 and 5 store the modulus, negative when the larger part is negative.
float signedModulus(const Value& v) {
    const float s = v.mod();
    const float ar = absf(v.real());
    const float ai = absf(v.imag());
    const bool negative = (ar > ai && v.real() < 0) || (ai > ar && v.imag() < 0);
    return negative ? -s : s;
}

}  // namespace

Values::Values(int id, int bitrate, std::pmr::memory_resource* mr)
    : vF(mr), vI(mr), pending_(mr), id(id), bitrate(bitrate), maximumSeen_(std::numeric_limits<float>::quiet_NaN()) {}

int Values::realToDigital(float x, int bits) {
    if (bits < 1 || bits > 31) throw IllegalArgumentException("Code width " + std::to_string(bits) + " out of range");
    if (bits < Thresholds::kMinBits || bits > Thresholds::kMaxBits) return quantise(x, bits);
    return Thresholds::codeOf(Thresholds::of(bits), x, bits);
}

int Values::realToDigitalMaximum(float x, int bits) { return realToDigital(x / frame::kMaximumScale, bits); }

float Values::getMaximum() const {
    if (!(maximum == maximumSeen_)) {
        dequantised_ = FFrameDecoder::digitalToRealMaximum(realToDigitalMaximum(maximum, maximumResolution), maximumResolution);
        maximumSeen_ = maximum;
    }
    return dequantised_;
}

void Values::unifyIntensities() {
    const float m = getMaximum();
    for (Value& v : vF) v.divide(m);
}

int Values::getFrequencyResolution() const {
    if (id >= 0 && id < 5) return frame::kBand[id].indexBits;
    switch (bitrate) {
        case 64: return 3;
        case 96: return 6;
        case 128:
        case 160: return 7;
        case 192:
        case 256: return 8;
        default: return 9;
    }
}

int Values::getIntensityResolution() const {
    switch (bitrate) {
        case 64: return 4;
        case 96: return 5;
        case 128: return 6;
        default: return intensityResolution;
    }
}

int Values::getEnteteSizeInBits(bool nonEmpty) const {
    const int f = getFrequencyResolution();
    return nonEmpty ? f + frame::kResolutionBits + maximumResolution : f;
}

int Values::getSizeOfOneValue() const {
    const int r = getIntensityResolution();
    return getFrequencyResolution() + (id >= 4 ? r : 2 * r);
}

int Values::getToStoreValues() const {
    return static_cast<int>(std::count_if(vF.begin(), vF.end(), [](const Value& v) { return v.isToStore(); }));
}

int Values::getSizeInBits() const {
    const int n = getToStoreValues();
    return getEnteteSizeInBits(n > 0) + n * getSizeOfOneValue();
}

float Values::getAverage() const { return sum / static_cast<float>(vF.size()); }

const Value& Values::at(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= vF.size()) throw IndexOutOfBoundsException(outOfBoundsMessage(i, static_cast<int64_t>(vF.size())));
    return vF[static_cast<size_t>(i)];
}

int Values::vIAt(int i) const {
    order(vI.size());
    if (i < 0 || static_cast<size_t>(i) >= vI.size()) throw IndexOutOfBoundsException(outOfBoundsMessage(i, static_cast<int64_t>(vI.size())));
    return vI[static_cast<size_t>(i)];
}

const Value& Values::getValue(int i) const { return at(i); }
Value& Values::getValue(int i) { return const_cast<Value&>(at(i)); }
const Value& Values::getValueAtRang(int i) const { return vF[static_cast<size_t>(vIAt(i))]; }
Value& Values::getValueAtRang(int i) { return vF[static_cast<size_t>(vIAt(i))]; }

float Values::getIntensityOfNextValue() const {
    const float m = getMaximum();
    order(vI.size());
    for (const int i : vI) {
        const Value& v = vF[static_cast<size_t>(i)];
        if (!v.isToStore()) return m * v.mod();
    }
    return 0.0f;
}

void Values::setToStoreNextValue() {
    order(vI.size());
    for (const int i : vI) {
        Value& v = vF[static_cast<size_t>(i)];
        if (!v.isToStore()) {
            v.setToStore(true);
            return;
        }
    }
}

void Values::setNotToStoreLastValue() {
    order(vI.size());
    for (auto it = vI.rbegin(); it != vI.rend(); ++it) {
        Value& v = vF[static_cast<size_t>(*it)];
        if (v.isToStore()) {
            v.setToStore(false);
            return;
        }
    }
}

// vI stays ordered by modulus, largest first. A coefficient at least as large
// as the first goes in front of it; one strictly between two neighbours goes
// between them; one not above the last goes after it; one equal to coefficients
// inside the list goes after the last of them.
void Values::addValue(const Value& v) {
    const float ar = absf(v.real());
    if (ar > maximum) maximum = ar;
    const float ai = absf(v.imag());
    if (ai > maximum) maximum = ai;
    sum = v.mod() + sum;
    order(vI.size());
    vF.push_back(v);
    const size_t at = insertionPoint(vF.back());
    vI.insert(vI.begin() + static_cast<std::ptrdiff_t>(at), static_cast<int>(vF.size()) - 1);
    ordered_ = vI.size();
}

size_t Values::insertionPoint(const Value& nv) const {
    const auto element = [this](size_t pos) -> const Value& { return vF[static_cast<size_t>(vI[pos])]; };
    if (vI.empty() || nv.compareTo(&element(0)) >= 0) return 0;
    for (size_t i = 1; i < vI.size(); ++i) {
        if (element(i - 1).compareTo(&nv) == 1 && element(i).compareTo(&nv) == -1) return i;
    }
    if (element(vI.size() - 1).compareTo(&nv) >= 0) return vI.size();
    for (size_t i = 0; i < vI.size(); ++i) {
        if (element(i).compareTo(&nv) == -1) return i;
    }
    return vI.size();
}

// The order addValue gives, by one sort: a coefficient that was not below the
// largest one before it went to the front, so among equal moduli those come
// first, the latest first, and the others follow in the order they came.
void Values::addBins(const Complex* bins, int count) {
    constexpr int kMostBins = 512;
    if (!vF.empty() || count > kMostBins) {
        for (int j = 0; j < count; ++j) addValue(Value(j, static_cast<float>(bins[j].re), static_cast<float>(bins[j].im)));
        return;
    }
    vF.reserve(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) vF.emplace_back(j, static_cast<float>(bins[j].re), static_cast<float>(bins[j].im));
    std::array<float, kMostBins> mods;
    for (int j = 0; j < count; ++j) mods[static_cast<size_t>(j)] = vF[static_cast<size_t>(j)].mod();
    std::array<uint64_t, kMostBins> keys;  // modulus order, then the tie rule, then the bin
    float most = maximum;
    float total = sum;
    float largest = 0.0f;
    for (int j = 0; j < count; ++j) {
        const Value& v = vF[static_cast<size_t>(j)];
        const float ar = absf(v.real());
        if (ar > most) most = ar;
        const float ai = absf(v.imag());
        if (ai > most) most = ai;
        const float m = mods[static_cast<size_t>(j)];
        total = m + total;
        const bool front = j == 0 || m >= largest;
        if (j == 0 || m > largest) largest = m;
        // Moduli are never negative: their bit patterns order like them.
        const uint32_t tie = front ? 0x7FFFu - static_cast<uint32_t>(j) : 0x8000u + static_cast<uint32_t>(j);
        keys[static_cast<size_t>(j)] =
            (static_cast<uint64_t>(~std::bit_cast<uint32_t>(m)) << 32) | (tie << 16) | static_cast<uint32_t>(j);
    }
    maximum = most;
    sum = total;
    // Sorted as far as it is looked at: the allocation takes a band's
    // strongest coefficients and rarely more.
    pending_.assign(keys.begin(), keys.begin() + count);
    vI.resize(static_cast<size_t>(count));
    ordered_ = 0;
}

void Values::order(size_t n) const {
    if (n <= ordered_) return;
    const size_t count = vI.size();
    // Twice as far as before, at least 16 further: a few rounds for a band.
    size_t upTo = std::min(count, std::max({n, 2 * ordered_, ordered_ + 16}));
    const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(ordered_);
    if (upTo + 16 >= count) {
        upTo = count;
        std::sort(first, pending_.end());
    } else {
        // Keys are distinct: the smallest upTo of them, in order, are the
        // first upTo of the whole order.
        const auto middle = pending_.begin() + static_cast<std::ptrdiff_t>(upTo);
        std::nth_element(first, middle, pending_.end());
        std::sort(first, middle);
    }
    for (size_t i = ordered_; i < upTo; ++i) vI[i] = static_cast<int>(pending_[i] & 0xFFFFu);
    ordered_ = upTo;
}

void Values::store(BitWriter& bw) const {
    const int f = getFrequencyResolution();
    const int n = getToStoreValues();
    bw.writeInteger(n, f);
    if (n == 0) return;
    const int r = getIntensityResolution();
    bw.writeInteger(r - 4, frame::kResolutionBits);
    bw.writeInteger(realToDigitalMaximum(maximum, maximumResolution), maximumResolution);
    const bool magnitudeOnly = id >= 4;
    // An entry's fields follow each other least significant bit first: with
    // the quantiser's table at hand it goes out as one field of all their bits.
    const int entryBits = f + (magnitudeOnly ? r : 2 * r);
    if (r >= Thresholds::kMinBits && r <= Thresholds::kMaxBits && entryBits <= 31) {
        storeEntries(bw, f, r, Thresholds::of(r));
        return;
    }
    for (const Value& v : vF) {
        if (!v.isToStore()) continue;
        bw.writeInteger(v.getRang(), f);
        if (magnitudeOnly) {
            bw.writeInteger(realToDigital(signedModulus(v), r), r);
        } else {
            bw.writeInteger(realToDigital(v.real(), r), r);
            bw.writeInteger(realToDigital(v.imag(), r), r);
        }
    }
}

// The entries in groups: first the codes of a group, each search on its own
// so that they overlap, then the group's fields in order.
void Values::storeEntries(BitWriter& bw, int f, int r, const std::vector<float>& first) const {
    constexpr size_t kGroup = 64;
    const bool magnitudeOnly = id >= 4;
    const int entryBits = f + (magnitudeOnly ? r : 2 * r);
    const uint32_t rangMask = (1u << f) - 1;
    std::array<uint32_t, kGroup> rangs;
    std::array<float, 2 * kGroup> parts;
    std::array<uint32_t, 2 * kGroup> codes;
    size_t next = 0;
    while (next < vF.size()) {
        size_t entries = 0, values = 0;
        for (; next < vF.size() && entries < kGroup; ++next) {
            const Value& v = vF[next];
            if (!v.isToStore()) continue;
            rangs[entries++] = static_cast<uint32_t>(v.getRang()) & rangMask;
            if (magnitudeOnly) {
                parts[values++] = signedModulus(v);
            } else {
                parts[values++] = v.real();
                parts[values++] = v.imag();
            }
        }
        Thresholds::codesOf(first, parts.data(), codes.data(), values, r);
        for (size_t e = 0; e < entries; ++e) {
            const uint32_t entry = magnitudeOnly ? rangs[e] | (codes[e] << f)
                                                 : rangs[e] | (codes[2 * e] << f) | (codes[2 * e + 1] << (f + r));
            bw.writeInteger(static_cast<int>(entry), entryBits);
        }
    }
}

std::string Values::toString() const {
    std::string s = std::to_string(vF.size()) + " vF=" + toDecimalText(maximum) + " " + toDecimalText(sum) + "\n";
    for (const Value& v : vF) s += v.toString() + "\n";
    s += "\n";
    order(vI.size());
    s += std::to_string(vI.size()) + " vI=\n";
    for (const int i : vI) s += vF[static_cast<size_t>(i)].toString() + "\n";
    return s;
}

}  // namespace zarnv2
