/*
 * Codes one block of 1024 samples per channel into one frame, all of it during construction.
 * Either constructor turns its input into mid and side in transformed_, adds a report item, and
 * calls encode. There analyse fills channels_ and bands_, the allocation picks coefficients across
 * both channels at once, and store writes the chosen ones. Each step reads the members the
 * previous one left, so their order is fixed. The value sets and spectra are rebuilt from those
 * same members on first request and then kept.
 */
#include "codec/FrameEncoder.h"

#include "codec/FFrameDecoder.h"
#include "codec/FrameLayout.h"
#include "platform/NumberText.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarnv2 {

namespace {

// The sample constructor fills kOverlap + kMain + kOverlap = 80 + 864 + 80 = 1024 = kBlock entries
// per channel, so these three must stay in step.
constexpr int kBlock = ZarnV2Format::tailleBloc;
constexpr int kOverlap = ZarnV2Format::tailleTransition;
constexpr int kMain = ZarnV2Format::mainSamples;

// Longer blocks and rows pass; only a shortage throws. The size serves as both index and bound in
// the message, being the first index that does not exist. A length of 0 checks the row count
// alone.
void requireRows(const SampleBlock& s, size_t rows, size_t length) {
    if (s.size() < rows) throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(s.size()), static_cast<int64_t>(s.size())));
    for (size_t r = 0; r < rows; ++r) {
        if (s[r].size() < length) {
            throw IndexOutOfBoundsException(outOfBoundsMessage(static_cast<int64_t>(s[r].size()), static_cast<int64_t>(s[r].size())));
        }
    }
}

// In wrapping 32-bit arithmetic, as FrameEncoder::abs and wrapAdd have it.
float meanAbsoluteDifference(const int32_t* l, const int32_t* r, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        // Subtracting as unsigned keeps overflow defined. For 3 and 5, d is 0xFFFFFFFE, which
        // reads as -2 when signed, so 0u - d adds 2.
        const uint32_t d = static_cast<uint32_t>(l[i]) - static_cast<uint32_t>(r[i]);
        sum += static_cast<int32_t>(d) > 0 ? d : 0u - d;
    }
    // The sum is read back as signed, so one beyond 2^31 - 1 comes out negative. 16-bit samples
    // stay far below that: 1024 * 65535 = 67107840. An n of 0 gives NaN.
    return static_cast<float>(static_cast<int32_t>(sum)) / static_cast<float>(n);
}

// The largest |real| or |imaginary| part, as adding them one by one finds it:
// only a strictly larger one replaces the largest so far, which starts at 0,
// so neither the order nor the sign of zero matters.
float largestPart(const float* re, const float* im, int n) {
    float most = 0.0f;
    int k = 0;
#if defined(__SSE2__)
    // Clearing the top bit of a float gives its absolute value.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 m = _mm_setzero_ps();
    // Bands start at bins such as 15 and 61, hence the unaligned loads. A band of 15 bins takes 12
    // here and leaves 3 to the loop at the end.
    for (; k + 4 <= n; k += 4) {
        // max_ps(x, m) is x > m ? x : m, NaN included.
        m = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(re + k), magnitude), m);
        m = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(im + k), magnitude), m);
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, m);
    for (const float l : lanes) most = l > most ? l : most;
#endif
    // Handles the remainder after the vector loop, or the whole band without SSE2. A NaN fails the
    // comparison and is passed over, as above.
    for (; k < n; ++k) {
        const float ar = FrameEncoder::abs(re[k]);
        if (ar > most) most = ar;
        const float ai = FrameEncoder::abs(im[k]);
        if (ai > most) most = ai;
    }
    return most;
}

FrameEncoder::Bands makeBands(int bitrate) {
    const auto channel = [bitrate] {
        return std::array<Values, 6>{Values(0, bitrate), Values(1, bitrate), Values(2, bitrate),
                                     Values(3, bitrate), Values(4, bitrate), Values(5, bitrate)};
    };
    return FrameEncoder::Bands{channel(), channel()};
}

}  // namespace

// The block is av, data and ap one after the other; one channel (or more
// than two) is coded as two equal channels of its first row.
FrameEncoder::FrameEncoder(int id, const SampleBlock& av, const SampleBlock& data, const SampleBlock& ap, int bitrate,
                           OutputStream& os)
    : b(bitrate), id(id) {
    // Must come first: data[0] is read two lines below.
    requireRows(data, 1, 0);
    const size_t rows = data.size();
    const size_t length = data[0].size();
    if (length != static_cast<size_t>(kMain)) {
        throw IllegalArgumentException("A block holds " + std::to_string(kMain) + " new samples per channel, not " +
                                       std::to_string(length));
    }
    requireRows(av, rows, kOverlap);
    // Only row 0 has to be exactly kMain long. A longer second row passes, and its surplus is
    // ignored.
    requireRows(data, rows, length);
    requireRows(ap, rows, kOverlap);
    const size_t used = rows == 2 ? 2 : 1;
    LeftRight samples;
    for (size_t ch = 0; ch < used; ++ch) {
        int32_t* s = samples[ch].data();
        std::copy_n(av[ch].begin(), kOverlap, s);
        std::copy_n(data[ch].begin(), kMain, s + kOverlap);
        std::copy_n(ap[ch].begin(), kOverlap, s + kOverlap + kMain);
    }
    // Equal channels make every side sample zero, which lets analyse skip the transform of channel
    // 1.
    if (used == 1) samples[1] = samples[0];
    toMidSide(samples);
    encode(os);
}

FrameEncoder::FrameEncoder(int id, const uint8_t* pcm, int channels, int bitrate, OutputStream& os) : b(bitrate), id(id) {
    if (channels != 1 && channels != 2) throw IllegalArgumentException("A block of " + std::to_string(channels) + " channels");
    if (!pcmToMidSide(pcm, channels)) {
        // The low byte is unsigned and the high byte carries the sign: bytes FE FF give 254 + 256
        // * -1 = -2.
        const auto sample = [pcm](size_t i) { return static_cast<int32_t>(pcm[2 * i]) + 256 * static_cast<int8_t>(pcm[2 * i + 1]); };
        const size_t step = static_cast<size_t>(channels);
        LeftRight samples;
        for (size_t i = 0; i < kBlock; ++i) {
            samples[0][i] = sample(step * i);
            // In stereo this is index 2i + 1, the right sample. In mono step is 1, so it is index
            // i again and both channels get the same sample.
            samples[1][i] = sample(step * i + step - 1);
        }
        toMidSide(samples);
    }
    encode(os);
}

// toMidSide straight from stereo PCM, four sample frames at a time; false
// where that is not at hand (mono, or no SSE2).
bool FrameEncoder::pcmToMidSide(const uint8_t* pcm, int channels) {
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Returns before anything is stored or reported, because the caller then runs toMidSide,
        // which adds the report item itself.
        if (channels != 2) return false;
        __m128i sum = _mm_setzero_si128();
        for (size_t i = 0; i < kBlock; i += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcm + 4 * i));  // L R L R L R L R
            // Pairing each 16-bit sample with itself puts it in the upper half of a 32-bit lane;
            // the arithmetic shift then brings it down with its sign. low becomes L0 R0 L1 R1,
            // high L2 R2 L3 R3.
            const __m128 low = _mm_castsi128_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
            const __m128 high = _mm_castsi128_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
            // Takes lanes 0 and 2 of both halves, giving L0 L1 L2 L3; the next line takes lanes 1
            // and 3 for the right channel.
            const __m128i l = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i r = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
            const __m128i d = _mm_sub_epi32(l, r);
            // All ones for a negative d, else zero; xor and subtract then give |d|. For -5: -5 xor
            // -1 = 4, and 4 - (-1) = 5.
            const __m128i sign = _mm_srai_epi32(d, 31);
            sum = _mm_add_epi32(sum, _mm_sub_epi32(_mm_xor_si128(d, sign), sign));
            // Halves truncated toward zero: one added to a negative sum first.
            const __m128i s = _mm_add_epi32(l, r);
            // For s = -3 the shifted-down sign bit is 1, so (-3 + 1) >> 1 = -1, the same as -3 / 2
            // in toMidSide. A bare shift would give -2.
            const __m128i m = _mm_srai_epi32(_mm_add_epi32(s, _mm_srli_epi32(s, 31)), 1);
            const __m128i h = _mm_srai_epi32(_mm_add_epi32(d, _mm_srli_epi32(d, 31)), 1);
            // The aligned stores rely on transformed_ being aligned to 64 bytes and on i advancing
            // by 4.
            _mm_store_pd(transformed_[0] + i, _mm_cvtepi32_pd(m));
            // The conversion reads only the two low lanes, so the upper two are moved down first.
            _mm_store_pd(transformed_[0] + i + 2, _mm_cvtepi32_pd(_mm_unpackhi_epi64(m, m)));
            _mm_store_pd(transformed_[1] + i, _mm_cvtepi32_pd(h));
            _mm_store_pd(transformed_[1] + i + 2, _mm_cvtepi32_pd(_mm_unpackhi_epi64(h, h)));
        }
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
        const uint32_t total = lanes[0] + lanes[1] + lanes[2] + lanes[3];
        // The same figure that toMidSide reports for these samples, so the report does not depend
        // on the path taken.
        addInfo(static_cast<float>(static_cast<int32_t>(total)) / static_cast<float>(kBlock));
        return true;
    }
#endif
    (void)pcm;
    (void)channels;
    return false;
}

FrameEncoder::~FrameEncoder() = default;

// The report item of left and right, then mid and side as doubles for the transform.
void FrameEncoder::toMidSide(const LeftRight& s) {
    const int32_t* l = s[0].data();
    const int32_t* r = s[1].data();
    addInfo(meanAbsoluteDifference(l, r, kBlock));
    for (size_t i = 0; i < kBlock; ++i) {
        // The halves are whole numbers, which a double holds exactly; getSpectrum relies on that
        // when it casts them back. Left 7 and right 4 give mid 5 and side 1.
        transformed_[0][i] = wrapAdd(l[i], r[i]) / 2;
        transformed_[1][i] = wrapSub(l[i], r[i]) / 2;
    }
}

void FrameEncoder::encode(OutputStream& os) {
    FrameAllocation::Sets sets;
    // Both channels must be analysed before the allocation is made, since all twelve bands compete
    // for one budget.
    for (int ch = 0; ch < 2; ++ch) {
        analyse(ch);
        const Channel& c = channels_[static_cast<size_t>(ch)];
        for (int band = 0; band < frame::kBands; ++band) {
            const Band& d = bands_[static_cast<size_t>(set(ch, band))];
            FrameAllocation::Set& s = sets[static_cast<size_t>(set(ch, band))];
            // Points into channels_ without copying, shifted so that entry 0 is the band's first
            // bin. Indices from the allocation are therefore relative to the band, and store adds
            // d.first back.
            s.re = c.re + d.first;
            s.im = c.im + d.first;
            s.count = d.count;
            s.m = d.m;
            // An empty band still costs its count field.
            s.headerBits = d.f;
            // Bands 4 and 5 store one value per entry, the others two. At 128 kbps, where R is 6,
            // an entry of band 0 takes 4 + 2 * 6 = 16 bits and one of band 4 takes 7 + 6 = 13.
            // This must agree with magnitudeOnly in store, or the bits written would not match
            // those budgeted.
            s.entryBits = d.f + (band >= 4 ? d.r : 2 * d.r);
        }
    }
    // Kept as a member because getValues and getAllEnteteSizeInBits consult it after encoding.
    chosen_.emplace(sets, ZarnV2Format::nbBitsPerFrame(b));
    BitWriter bw(os, ZarnV2Format::nbOctets(b));
    store(bw, *chosen_);
    bw.close();
}

// The coefficients of bins 0 .. cut-1 as floats, and per band the maximum,
// its code and the value that stands for.
void FrameEncoder::analyse(int ch) {
    Channel& c = channels_[static_cast<size_t>(ch)];
    const int cut = getCutFrequency(b);
    // A channel of zeros (the side of mono sound, silence) transforms to zeros.
    const double* x = transformed_[ch];
    if (std::all_of(x, x + kBlock, [](double v) { return v == 0.0; })) {
        // Entries from cut upward stay unset on both paths; the last band ends at cut, so they are
        // not read.
        std::fill(c.re, c.re + cut, 0.0f);
        std::fill(c.im, c.im + cut, 0.0f);
    } else {
        // The transform leaves x unchanged, and getSpectrum needs it again later.
        Pelmar::FFTHalf(x, kBlock, cut, c.re, c.im);
    }
    for (int band = 0; band < frame::kBands; ++band) {
        Band& d = bands_[static_cast<size_t>(set(ch, band))];
        d.first = frame::kBand[band].first;
        // A band ends where the next begins, and the last ends at cut: 15 - 0 = 15 bins for band
        // 0, 256 - 251 = 5 for band 5 at 64 kbps.
        d.count = (band + 1 < frame::kBands ? frame::kBand[band + 1].first : cut) - d.first;
        d.maximum = largestPart(c.re + d.first, c.im + d.first, d.count);
        d.code = Values::realToDigitalMaximum(d.maximum, Values::maximumResolution);
        // The value is taken back from the code because a reader of the frame has only that. Codes
        // are coarse: 129 stands for (1 / 127)^3 * 50000000, about 24.4, and 128 for 0.
        d.m = FFrameDecoder::digitalToRealMaximum(d.code, Values::maximumResolution);
        d.f = Values::frequencyResolutionOf(band, b);
        d.r = Values::intensityResolutionAt(b, band == 0 ? ZarnV2Format::tempResIntLow : ZarnV2Format::tempResIntHigh);
    }
}

// Each record's entries, their values divided by the band maximum as
// Value::divide divides them.
void FrameEncoder::store(BitWriter& bw, const FrameAllocation& chosen) const {
    for (int ch = 0; ch < 2; ++ch) {
        const Channel& c = channels_[static_cast<size_t>(ch)];
        for (int band = 0; band < frame::kBands; ++band) {
            const int s = set(ch, band);
            const Band& d = bands_[static_cast<size_t>(s)];
            uint32_t rangs[kBins];
            float re[kBins], im[kBins];
            int n = 0;
            // Gathers the taken coefficients without gaps; n advances in the last statement, so
            // all three arrays share one index.
            chosen.forEachTaken(s, [&](int j) {
                rangs[n] = static_cast<uint32_t>(j);
                re[n] = c.re[d.first + j];
                im[n++] = c.im[d.first + j];
            });
            for (int k = 0; k < n; ++k) {
                // d.m is 0 only for a band whose maximum codes as 128. Such a band is always
                // empty, so the loop does not run and nothing is divided by zero.
                re[k] = re[k] / d.m;
                im[k] = im[k] / d.m;
            }
            float parts[2 * kBins];
            const bool magnitudeOnly = band >= 4;
            if (magnitudeOnly) {
                Value::mod(re, im, parts, n);
                // A modulus has no sign of its own, so one is derived from the two parts it came
                // from.
                for (int k = 0; k < n; ++k) parts[k] = Values::signedModulus(parts[k], re[k], im[k]);
            } else {
                for (int k = 0; k < n; ++k) {
                    parts[2 * k] = re[k];
                    parts[2 * k + 1] = im[k];
                }
            }
            // Called for empty bands too, since their count of 0 is part of the frame.
            Values::storeRecord(bw, d.f, d.r, d.code, magnitudeOnly, rangs, parts, n);
        }
    }
}

const FrameEncoder::Bands& FrameEncoder::getValues() const {
    if (!values_) {
        auto v = std::make_unique<Bands>(makeBands(b));
        for (int ch = 0; ch < 2; ++ch) {
            for (int band = 0; band < frame::kBands; ++band) {
                const Band& d = bands_[static_cast<size_t>(set(ch, band))];
                Values& values = (*v)[static_cast<size_t>(ch)][static_cast<size_t>(band)];
                // The bins go in from d.first upward, so value j is the coefficient the allocation
                // calls j; the marking below depends on this.
                values.addBins(getSpectrum(ch).data() + d.first, d.count);
                values.setIntensityResolution(band == 0 ? ZarnV2Format::tempResIntLow : ZarnV2Format::tempResIntHigh);
                values.unifyIntensities();
                chosen_->forEachTaken(set(ch, band), [&values](int j) { values.getValue(j).setToStore(true); });
            }
        }
        // Stored only once complete, so an exception while building leaves values_ empty and the
        // next call starts afresh.
        values_ = std::move(v);
    }
    return *values_;
}

const Values& FrameEncoder::getValues(int channel, int band) const {
    // A negative argument becomes a huge size_t, so at throws for it as for one too large.
    return getValues().at(static_cast<size_t>(channel)).at(static_cast<size_t>(band));
}

const FrameEncoder::Row& FrameEncoder::getSpectrum(int channel) const {
    if (channel < 0 || channel > 1) throw IndexOutOfBoundsException(outOfBoundsMessage(channel, 2));
    if (!spectrum_) {
        auto rows = std::make_unique<std::array<Row, 2>>();
        for (size_t ch = 0; ch < 2; ++ch) {
            // Unlike the floats in channels_, this is the full spectrum in double precision, with
            // all 1024 bins.
            std::array<int32_t, kBlock> x;  // the doubles hold integers
            for (size_t i = 0; i < kBlock; ++i) x[i] = static_cast<int32_t>(transformed_[ch][i]);
            Pelmar::FFT(x.data(), (*rows)[ch].data(), kBlock);
        }
        spectrum_ = std::move(rows);
    }
    return (*spectrum_)[static_cast<size_t>(channel)];
}

int FrameEncoder::getAllEnteteSizeInBits(int channel, int band) const {
    int bits = 0;
    for (int s = 0; s < FrameAllocation::kSets; ++s) {
        // The given band counts as non-empty whether or not it has entries, and only once. At 64
        // kbps the index widths add up to 29 per channel, so with nothing taken the result is 2 *
        // 29 + 11 = 69.
        const bool nonEmpty = s == set(channel, band) || chosen_->taken(s) > 0;
        bits += bands_[static_cast<size_t>(s)].f + (nonEmpty ? frame::kHeaderExtraBits : 0);
    }
    return bits;
}

// A bitrate outside the table gets the widest layout, with a cut of 512.
int FrameEncoder::getCutFrequency(int bitrate) { return frame::layoutOf(bitrate).cut; }

float FrameEncoder::a1(const SampleBlock& s) {
    requireRows(s, 2, 0);
    const size_t n = s[0].size();
    // Row 1 may be longer than row 0; the excess is not compared.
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
    // Magnitudes 4, 1, 1 and 2 give 2 / 4 = 0.5, and equal ones give 1. If all are zero, or there
    // are none, the result is NaN.
    return mean / largest;
}

// The lowest int has no positive counterpart and comes back unchanged.
int FrameEncoder::abs(int x) { return x > 0 ? x : wrapSub(0, x); }

int FrameEncoder::mod(int a, int b) {
    // The squares wrap at 32 bits, so the result is the true modulus only while a * a + b * b is
    // at most 2147483647. 3 and 4 give 5.
    const int32_t s = wrapAdd(wrapMul(a, a), wrapMul(b, b));
    return toInt(std::sqrt(static_cast<double>(s)));
}

std::string FrameEncoder::toString() const {
    std::string s = "bloc n\u00b0";
    s += std::to_string(id) + "\n";
    for (size_t ch = 0; ch < 2; ++ch) {
        s += ch == 0 ? "canal gauche\n" : "canal droit\n";
        // Numbering runs on through the six bands and restarts for each channel. Channel 0 holds
        // mid and channel 1 side, under the labels above.
        int line = 1;
        for (const Values& band : getValues()[ch]) {
            const float m = band.getMaximum();
            for (int i = 0; i < band.getSize(); ++i) {
                const Value& v = band.getValue(i);
                // Multiplying by the band maximum undoes the scaling of unifyIntensities.
                s += std::to_string(line++) + " # " + toDecimalText(v.real() * m) + " # " + toDecimalText(v.imag() * m) +
                     " # " + toDecimalText(v.mod() * m) + "\n";
            }
        }
    }
    return s + "\n";
}

}  // namespace zarnv2
