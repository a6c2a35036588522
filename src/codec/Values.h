#pragma once
// The coefficients of one band of one channel, their record in the frame and
// the quantiser that codes them.

#include "codec/Complex.h"
#include "codec/Value.h"

#include <memory_resource>
#include <string>
#include <vector>

namespace zarnv2 {

class BitWriter;

class Values {
public:
    static constexpr int maximumResolution = 8;  // bits of the band maximum's code

    Values(int id, int bitrate, std::pmr::memory_resource* mr = std::pmr::get_default_resource());

    // Divides every coefficient by the dequantised maximum getMaximum().
    void unifyIntensities();
    // Writes the band record (the coefficients marked for storing).
    void store(BitWriter& bw) const;
    // Marks the first unmarked coefficient in modulus order; nothing when none is left.
    void setToStoreNextValue();
    // Unmarks the last marked coefficient in modulus order.
    void setNotToStoreLastValue();
    void setIntensityResolution(int r) { intensityResolution = r; }
    float getWeight() const { return sum; }
    // The i-th coefficient in modulus order, largest first.
    Value& getValueAtRang(int i);
    const Value& getValueAtRang(int i) const;
    // The i-th coefficient in bin order.
    Value& getValue(int i);
    const Value& getValue(int i) const;
    int getToStoreValues() const;
    int getSizeOfOneValue() const;
    int getSizeInBits() const;
    int getSize() const { return static_cast<int>(vF.size()); }
    // The maximum as the frame carries it: its 8-bit code turned back.
    float getMaximum() const;
    int getIntensityResolution() const;
    // M times the modulus of the first unmarked coefficient in modulus
    // order; 0 when none is left.
    float getIntensityOfNextValue() const;
    int getFrequencyResolution() const;
    // Record header bits: F, plus 3 + 8 when the band counts as non-empty.
    int getEnteteSizeInBits(bool nonEmpty) const;
    float getAverage() const;
    void correctOffsetValues() {}
    // Adds a coefficient; it goes into modulus order as described in Values.cpp.
    void addValue(const Value& v);
    // Adds bins 0 .. count-1 of a band at once, their parts rounded to float:
    // the same state as one addValue per bin, in far less time.
    void addBins(const Complex* bins, int count);
    std::string toString() const;

    // F of a band at a bitrate; R of a bitrate, given the band's own resolution.
    static int frequencyResolutionOf(int band, int bitrate);
    static int intensityResolutionAt(int bitrate, int own);

    // Bands 4 and 5 store the modulus of re + i im, negative when the larger
    // part is negative.
    static float signedModulus(float modulus, float re, float im) {
        const float ar = re > 0 ? re : -re;
        const float ai = im > 0 ? im : -im;
        const bool negative = ((ar > ai) & (re < 0)) | ((ai > ar) & (im < 0));
        return negative ? -modulus : modulus;
    }
    // The code of a value in -1 .. 1 (clamped) with `bits` bits (1 to 31).
    static int realToDigital(float x, int bits);
    // The code of a band maximum: x / 50000000 quantised.
    static int realToDigitalMaximum(float x, int bits);
    // A band record of n entries in ascending index: index widths f, value
    // width r, the maximum's code, each entry's index and its values already
    // divided by the maximum (real and imaginary part, or for magnitudeOnly
    // bands the signed magnitude).
    static void storeRecord(BitWriter& bw, int f, int r, int maximumCode, bool magnitudeOnly, const uint32_t* rangs,
                            const float* parts, int n);

private:
    const Value& at(int i) const;
    int vIAt(int i) const;
    // Where addValue puts a new coefficient into vI.
    size_t insertionPoint(const Value& nv) const;
    // Makes the first n entries of vI final.
    void order(size_t n) const;

    float maximum = 0.0f;  // largest |real| or |imag| added
    float sum = 0.0f;      // sum of the moduli added
    std::pmr::vector<Value> vF;  // bin order
    // Indices into vF, modulus order, largest first: final up to ordered_,
    // the rest still among the sort keys in pending_ (addBins).
    mutable std::pmr::vector<int> vI;
    mutable std::pmr::vector<uint64_t> pending_;
    mutable size_t ordered_ = 0;
    int id;
    int bitrate;
    int intensityResolution = 7;
    // getMaximum of the last maximum it was asked for.
    mutable float maximumSeen_;
    mutable float dequantised_ = 0.0f;
};

}  // namespace zarnv2
