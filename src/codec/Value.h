#pragma once
// One complex coefficient of a band.

#include <cmath>
#include <string>

namespace zarnv2 {

class Value {
public:
    Value(int rang, float real, float imag) : rang(rang), realPart(real), imagPart(imag) {}

    void setToStore(bool b) { toStore = b; }
    void setRang(int r) { rang = r; }
    float real() const { return realPart; }
    float mod() const { return mod(realPart, imagPart); }
    bool isToStore() const { return toStore; }
    float imag() const { return imagPart; }
    int getRang() const { return rang; }
    // Both parts divided by d, each rounded to float.
    void divide(float d) {
        realPart = realPart / d;
        imagPart = imagPart / d;
    }
    // 1, 0 or -1 as this modulus is larger, equal or smaller than o's;
    // -2 when o is null or the moduli cannot be ordered.
    int compareTo(const Value* o) const;
    std::string toString() const;

    // sqrt(a*a + b*b) with the products and the sum rounded to float and the
    // root taken in double and rounded to float.
    static float mod(float a, float b) {
        const float aa = a * a;
        const float bb = b * b;
        const float s = aa + bb;
        return static_cast<float>(std::sqrt(static_cast<double>(s)));
    }
    // mod(re[k], im[k]) into out[k] for k < n, four at a time.
    static void mod(const float* re, const float* im, float* out, int n);

private:
    int rang;         // index within the band
    float realPart;
    float imagPart;
    bool toStore = false;
};

}  // namespace zarnv2
