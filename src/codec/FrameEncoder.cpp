#include "codec/FrameEncoder.h"

#include "codec/FrameLayout.h"
#include "platform/NumberText.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cmath>

namespace zarnv2 {

namespace {

constexpr int kBlock = ZarnV2Format::tailleBloc;
constexpr int kOverlap = ZarnV2Format::tailleTransition;
constexpr int kMain = kBlock - 2 * kOverlap;  // 864 new samples in the middle of a block

void requireRows(const SampleBlock& s, size_t rows, size_t length) {
    if (s.size() < rows) throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(s.size()), static_cast<int64_t>(s.size())));
    for (size_t r = 0; r < rows; ++r) {
        if (s[r].size() < length) {
            throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(s[r].size()), static_cast<int64_t>(s[r].size())));
        }
    }
}

float meanAbsoluteDifference(const int32_t* l, const int32_t* r, size_t n) {
    int32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = wrapAdd(sum, FrameEncoder::abs(wrapSub(l[i], r[i])));
    return static_cast<float>(sum) / static_cast<float>(n);
}

}  // namespace

FrameEncoder::FrameEncoder(int id, const SampleBlock& av, const SampleBlock& data, const SampleBlock& ap, int bitrate,
                           OutputStream& os)
    : resource_(arena_, sizeof arena_),
      bw(os, ZarnV2Format::nbOctets(bitrate)),
      values(makeBands(bitrate, &resource_)),
      b(bitrate),
      id(id) {
    assemble(av, data, ap);
    addInfo(meanAbsoluteDifference(samples[0].data(), samples[1].data(), kBlock));
    for (int i = 0; i < kBlock; ++i) {
        const int32_t l = samples[0][static_cast<size_t>(i)];
        const int32_t r = samples[1][static_cast<size_t>(i)];
        samples[0][static_cast<size_t>(i)] = wrapAdd(l, r) / 2;
        samples[1][static_cast<size_t>(i)] = wrapSub(l, r) / 2;
    }
    for (size_t ch = 0; ch < 2; ++ch) Pelmar::FFT(samples[ch].data(), c[ch].data(), kBlock);
    fillBands();
    allocate();
    for (auto& channel : values) {
        for (const Values& band : channel) band.store(bw);
    }
    bw.close();
}

FrameEncoder::Bands FrameEncoder::makeBands(int bitrate, std::pmr::memory_resource* mr) {
    const auto channel = [bitrate, mr] {
        return std::array<Values, 6>{Values(0, bitrate, mr), Values(1, bitrate, mr), Values(2, bitrate, mr),
                                     Values(3, bitrate, mr), Values(4, bitrate, mr), Values(5, bitrate, mr)};
    };
    return Bands{channel(), channel()};
}

// The block is av, data and ap one after the other; one channel (or more
// than two) is coded as two equal channels of its first row.
void FrameEncoder::assemble(const SampleBlock& av, const SampleBlock& data, const SampleBlock& ap) {
    requireRows(data, 1, 0);
    const size_t channels = data.size();
    const size_t length = data[0].size();
    if (length != static_cast<size_t>(kMain)) {
        throw IllegalArgumentException("A block holds " + std::to_string(kMain) + " new samples per channel, not " +
                                       std::to_string(length));
    }
    requireRows(av, channels, kOverlap);
    requireRows(data, channels, length);
    requireRows(ap, channels, kOverlap);
    const size_t used = channels == 2 ? 2 : 1;
    for (size_t ch = 0; ch < used; ++ch) {
        int32_t* s = samples[ch].data();
        std::copy_n(av[ch].begin(), kOverlap, s);
        std::copy_n(data[ch].begin(), kMain, s + kOverlap);
        std::copy_n(ap[ch].begin(), kOverlap, s + kOverlap + kMain);
    }
    if (used == 1) samples[1] = samples[0];
}

void FrameEncoder::fillBands() {
    const int cut = getCutFrequency(b);
    for (size_t ch = 0; ch < 2; ++ch) {
        for (int band = 0; band < frame::kBands; ++band) {
            const int first = frame::kBand[band].first;
            const int end = band + 1 < frame::kBands ? frame::kBand[band + 1].first : cut;
            Values& v = values[ch][static_cast<size_t>(band)];
            v.addBins(&c[ch][static_cast<size_t>(first)], end - first);
            v.setIntensityResolution(band == 0 ? ZarnV2Format::tempResIntLow : ZarnV2Format::tempResIntHigh);
            v.unifyIntensities();
        }
    }
}

// The search rescans the twelve next intensities at every step (the first
// of equal ones wins, none that is 0 or not a number) and counts the headers
// of all twelve records afresh, the chosen band as non-empty. Here the next
// intensities sit in a tournament tree whose matches keep that rule, and the
// headers are a count of non-empty bands: the same choices in the same order.
void FrameEncoder::allocate() {
    constexpr int kSets = frame::kChannels * frame::kBands;
    constexpr int kLeaves = 16;
    struct Next {
        Values* v;
        float m;        // the band's dequantised maximum
        size_t cursor;  // position in vI of the next coefficient
        int entryBits;
        int taken;
    };
    std::array<Next, kSets> next;
    int emptyHeaders = 0;
    for (int k = 0; k < kSets; ++k) {
        Values& v = values[static_cast<size_t>(k / frame::kBands)][static_cast<size_t>(k % frame::kBands)];
        next[static_cast<size_t>(k)] = Next{&v, v.getMaximum(), 0, v.getSizeOfOneValue(), 0};
        emptyHeaders += v.getEnteteSizeInBits(false);
    }
    // Leaves hold the next intensity, -1 for none that can be chosen (no
    // coefficient left, 0 or not a number: every one of a band whose maximum
    // dequantises to 0); a match goes to the right leaf only when it is
    // strictly larger, so equal ones go to the lower set.
    std::array<float, kLeaves> leaf;
    leaf.fill(-1.0f);
    const auto head = [&next](int k) {
        const Next& n = next[static_cast<size_t>(k)];
        if (n.m == 0.0f || n.cursor >= n.v->vF.size()) return -1.0f;
        const float i = n.m * n.v->vF[static_cast<size_t>(n.v->inModulusOrder(n.cursor))].mod();
        return i > 0.0f ? i : -1.0f;
    };
    // node[1] is the winner; node p holds the winner of nodes 2p and 2p + 1.
    const auto match = [&leaf](int a, int b) { return leaf[static_cast<size_t>(b)] > leaf[static_cast<size_t>(a)] ? b : a; };
    std::array<int, 2 * kLeaves> node;
    for (int k = 0; k < kSets; ++k) leaf[static_cast<size_t>(k)] = head(k);
    for (int k = 0; k < kLeaves; ++k) node[static_cast<size_t>(kLeaves + k)] = k;
    for (int p = kLeaves - 1; p >= 1; --p) node[static_cast<size_t>(p)] = match(node[static_cast<size_t>(2 * p)], node[static_cast<size_t>(2 * p + 1)]);
    const int budget = ZarnV2Format::nbBitsPerFrame(b);
    int used = 0;
    int nonEmpty = 0;
    for (;;) {
        const int best = node[1];
        if (!(leaf[static_cast<size_t>(best)] > 0.0f)) break;
        Next& n = next[static_cast<size_t>(best)];
        const int headers = emptyHeaders + frame::kHeaderExtraBits * (nonEmpty + (n.taken == 0 ? 1 : 0));
        if (used + headers + n.entryBits > budget) break;
        n.v->vF[static_cast<size_t>(n.v->inModulusOrder(n.cursor))].setToStore(true);
        if (n.taken++ == 0) ++nonEmpty;
        used += n.entryBits;
        ++n.cursor;
        leaf[static_cast<size_t>(best)] = head(best);
        for (int p = (kLeaves + best) / 2; p >= 1; p /= 2) {
            node[static_cast<size_t>(p)] = match(node[static_cast<size_t>(2 * p)], node[static_cast<size_t>(2 * p + 1)]);
        }
    }
}

int FrameEncoder::getAllEnteteSizeInBits(int channel, int band) const {
    int bits = 0;
    for (size_t ch = 0; ch < 2; ++ch) {
        for (size_t k = 0; k < 6; ++k) {
            const bool chosen = static_cast<int>(ch) == channel && static_cast<int>(k) == band;
            bits += values[ch][k].getEnteteSizeInBits(chosen || values[ch][k].getToStoreValues() > 0);
        }
    }
    return bits;
}

int FrameEncoder::getCutFrequency(int bitrate) {
    switch (bitrate) {
        case 64: return 256;
        case 96: return 290;
        case 128: return 325;
        case 160: return 360;
        case 192: return 395;
        case 256: return 465;
        default: return 512;
    }
}

float FrameEncoder::a1(const SampleBlock& s) {
    requireRows(s, 2, 0);
    const size_t n = s[0].size();
    requireRows(s, 2, n);
    return meanAbsoluteDifference(s[0].data(), s[1].data(), n);
}

float FrameEncoder::getComplexity(const Bands& v) {
    float sum = 0.0f;
    float largest = 0.0f;
    int count = 0;
    for (const auto& channel : v) {
        for (const Values& band : channel) {
            for (int i = 0; i < band.getSize(); ++i) {
                const float m = band.getValue(i).mod();
                sum = sum + m;
                if (m > largest) largest = m;
                ++count;
            }
        }
    }
    const float mean = sum / static_cast<float>(count);
    return mean / largest;
}

int FrameEncoder::abs(int x) { return x > 0 ? x : wrapSub(0, x); }

int FrameEncoder::mod(int a, int b) {
    const int32_t s = wrapAdd(wrapMul(a, a), wrapMul(b, b));
    return toInt(std::sqrt(static_cast<double>(s)));
}

std::string FrameEncoder::toString() const {
    std::string s = "bloc n\u00b0";
    s += std::to_string(id) + "\n";
    for (size_t ch = 0; ch < 2; ++ch) {
        s += ch == 0 ? "canal gauche\n" : "canal droit\n";
        int line = 1;
        for (const Values& band : values[ch]) {
            const float m = band.getMaximum();
            for (int i = 0; i < band.getSize(); ++i) {
                const Value& v = band.getValue(i);
                s += std::to_string(line++) + " # " + toDecimalText(v.real() * m) + " # " + toDecimalText(v.imag() * m) +
                     " # " + toDecimalText(v.mod() * m) + "\n";
            }
        }
    }
    return s + "\n";
}

}  // namespace zarnv2
