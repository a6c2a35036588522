/*
 * Gathers the complex coefficients of one band, marks the strongest and writes them as a bit
 * record. They come in through addBins or addValue, which also track the largest part and the sum
 * of moduli; unifyIntensities then scales them once, the marking methods choose by modulus, the
 * size methods give the cost so far, and store writes what is marked. vF keeps the order of
 * arrival, vI lists positions in vF by falling modulus. After addBins vI holds only placeholders,
 * so the methods that read it have order settle it first.
 */
#include "codec/Values.h"

#include "codec/BitWriter.h"
#include "codec/FFrameDecoder.h"
#include "codec/FrameLayout.h"
#include "codec/Quantiser.h"
#include "platform/NumberText.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace zarnv2 {

namespace {

// NaN comes back as NaN and fails the > tests of the callers, so it never becomes the maximum.
float absf(float x) { return x > 0 ? x : -x; }

}  // namespace

Values::Values(int id, int bitrate, std::pmr::memory_resource* mr)
    : vF(mr), vI(mr), pending_(mr), id(id), bitrate(bitrate), maximumSeen_(std::numeric_limits<float>::quiet_NaN()) {}

int Values::realToDigital(float x, int bits) { return Quantiser::code(x, bits); }

// The division brings the maximum into the quantiser's range; one above the scale is clamped and
// gets the code of 1.
int Values::realToDigitalMaximum(float x, int bits) { return realToDigital(x / frame::kMaximumScale, bits); }

float Values::getMaximum() const {
    // maximumSeen_ starts as NaN, which equals nothing, so the first call computes; later ones do
    // so only after maximum has changed. The result is the maximum read back from its own code, so
    // scaling uses the value the record carries rather than the exact one.
    if (!(maximum == maximumSeen_)) {
        dequantised_ = FFrameDecoder::digitalToRealMaximum(realToDigitalMaximum(maximum, maximumResolution), maximumResolution);
        maximumSeen_ = maximum;
    }
    return dequantised_;
}

// maximum, sum and the sort keys stay unscaled, so the stored maximum code and the order do not
// change. A second call would divide again.
void Values::unifyIntensities() {
    const float m = getMaximum();
    for (Value& v : vF) v.divide(m);
}

int Values::getFrequencyResolution() const { return frequencyResolutionOf(id, bitrate); }

int Values::getIntensityResolution() const { return intensityResolutionAt(bitrate, intensityResolution); }

int Values::frequencyResolutionOf(int band, int bitrate) {
    if (band >= 0 && band < 5) return frame::kBand[band].indexBits;
    return frame::layoutOf(bitrate).bandFiveBits;
}

// A layout width of 0 leaves the choice to the band's own resolution.
int Values::intensityResolutionAt(int bitrate, int own) {
    const int r = frame::layoutOf(bitrate).valueBits;
    return r != 0 ? r : own;
}

// Must match the head that storeRecord writes: the count alone for an empty band, otherwise also
// the resolution and the maximum's code.
int Values::getEnteteSizeInBits(bool nonEmpty) const {
    const int f = getFrequencyResolution();
    return nonEmpty ? f + frame::kResolutionBits + maximumResolution : f;
}

// With an index of 6 bits and r = 5 an entry takes 16 bits, or 11 from band 4 on, where one signed
// modulus replaces the two parts.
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

// sum is taken before the scaling, so this is the mean of the unscaled moduli.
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
// Here i counts from the strongest coefficient, while getValue counts by arrival; it is not the
// rang held in the Value.
const Value& Values::getValueAtRang(int i) const { return vF[static_cast<size_t>(vIAt(i))]; }
Value& Values::getValueAtRang(int i) { return vF[static_cast<size_t>(vIAt(i))]; }

float Values::getIntensityOfNextValue() const {
    const float m = getMaximum();
    order(vI.size());
    for (const int i : vI) {
        const Value& v = vF[static_cast<size_t>(i)];
        // The factor m undoes unifyIntensities, which is expected to have run, and gives the
        // modulus on its original scale.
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

// While only this method and setToStoreNextValue change the marks, the marked coefficients form
// the front of vI, so this takes back the latest mark. With none marked nothing changes.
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
    // Pending keys must be turned into positions before the insertion, which searches a fully
    // ordered vI.
    order(vI.size());
    vF.push_back(v);
    const size_t at = insertionPoint(vF.back());
    vI.insert(vI.begin() + static_cast<std::ptrdiff_t>(at), static_cast<int>(vF.size()) - 1);
    // Keeps order from overwriting vI with the old keys in pending_, which lack this coefficient.
    ordered_ = vI.size();
}

// For moduli 5, 3, 3, 1 and a new 3, no two neighbours lie strictly around it and the last is
// smaller, so the final loop returns 3, the first smaller one. A NaN modulus compares as -2, fails
// each test and goes to the end.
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
    // The limit fits the fixed arrays and keeps j within the 16-bit fields of a key. A band that
    // already holds values needs true insertion.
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
        // Added in the same sequence as addValue does, since a float sum depends on it.
        total = m + total;
        const bool front = j == 0 || m >= largest;
        if (j == 0 || m > largest) largest = m;
        // Moduli are never negative: their bit patterns order like them.
        const uint32_t tie = front ? 0x7FFFu - static_cast<uint32_t>(j) : 0x8000u + static_cast<uint32_t>(j);
        // The complement makes an ascending sort put large moduli first. Moduli 5, 3, 5, 3 give
        // bins 0 and 2 the ties 0x7FFF and 0x7FFD, bins 1 and 3 the ties 0x8001 and 0x8003: the
        // order is 2, 0, 1, 3.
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

// The first ordered_ entries of vI are final, and pending_ beyond them holds only later keys. With
// 100 coefficients, order(1) settles 16, order(17) then 32, order(33) then 64, and order(65) all
// 100. A rest of at most 16 is sorted along.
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
    // The low 16 bits are the bin, which is also the position in vF because addBins makes keys
    // only for an empty band.
    for (size_t i = ordered_; i < upTo; ++i) vI[i] = static_cast<int>(pending_[i] & 0xFFFFu);
    ordered_ = upTo;
}

// Entries go out in order of arrival, not of modulus. The parts should already be scaled, as the
// quantiser clamps them to -1 .. 1.
void Values::store(BitWriter& bw) const {
    const bool magnitudeOnly = id >= 4;
    std::pmr::vector<uint32_t> rangs(vF.get_allocator());
    std::pmr::vector<float> parts(vF.get_allocator());
    for (const Value& v : vF) {
        if (!v.isToStore()) continue;
        rangs.push_back(static_cast<uint32_t>(v.getRang()));
        if (magnitudeOnly) {
            parts.push_back(signedModulus(v.mod(), v.real(), v.imag()));
        } else {
            parts.push_back(v.real());
            parts.push_back(v.imag());
        }
    }
    storeRecord(bw, getFrequencyResolution(), getIntensityResolution(), realToDigitalMaximum(maximum, maximumResolution),
                magnitudeOnly, rangs.data(), parts.data(), static_cast<int>(rangs.size()));
}

void Values::storeRecord(BitWriter& bw, int f, int r, int maximumCode, bool magnitudeOnly, const uint32_t* rangs,
                         const float* parts, int n) {
    bw.writeInteger(n, f);
    if (n == 0) return;
    // Resolutions count from 4, so r = 4 is written as 0.
    bw.writeInteger(r - 4, frame::kResolutionBits);
    bw.writeInteger(maximumCode, maximumResolution);
    const int perEntry = magnitudeOnly ? 1 : 2;
    // An entry's fields follow each other least significant bit first: with
    // the quantiser's table at hand it goes out as one field of all their bits.
    const int entryBits = f + perEntry * r;
    // An index of 9 bits with two parts of 12 makes 33 bits, too many for one non-negative int, so
    // such entries go out field by field.
    if (r < Quantiser::kMinTableBits || r > Quantiser::kMaxTableBits || entryBits > 31) {
        for (int e = 0; e < n; ++e) {
            bw.writeInteger(static_cast<int>(rangs[e]), f);
            for (int p = 0; p < perEntry; ++p) bw.writeInteger(realToDigital(parts[perEntry * e + p], r), r);
        }
        return;
    }
    // Cuts a rang to its f bits, as a single field write would, so that it cannot spill into the
    // codes above it.
    const uint32_t rangMask = (1u << f) - 1;
    constexpr int kGroup = 64;
    std::array<uint32_t, 2 * kGroup> codes;
    for (int first = 0; first < n; first += kGroup) {
        const int entries = std::min(kGroup, n - first);
        Quantiser::codes(parts + perEntry * first, codes.data(), static_cast<size_t>(perEntry * entries), r);
        for (int e = 0; e < entries; ++e) {
            const uint32_t rang = rangs[first + e] & rangMask;
            // With f = 6, r = 5, rang 9 and codes 17 and 3, the entry is 9 + 17 * 64 + 3 * 2048 =
            // 7241, in 16 bits.
            const uint32_t entry = magnitudeOnly ? rang | (codes[static_cast<size_t>(e)] << f)
                                                 : rang | (codes[static_cast<size_t>(2 * e)] << f) |
                                                       (codes[static_cast<size_t>(2 * e + 1)] << (f + r));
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
