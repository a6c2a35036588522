#pragma once
// The decimal texts of float and double that the program shows: the shortest
// digits that read back as the same value, always with a ".", scientific
// notation below 1e-3 and from 1e7 up ("1.0E7", "7.135298563869992E-4"),
// "Infinity", "-Infinity" and "NaN".

#include <string>

namespace zarnv2 {

std::string toDecimalText(double d);
std::string toDecimalText(float f);

// Lower-cases ASCII letters; other characters stay.
std::string toLowerCase(const std::string& s);

}  // namespace zarnv2
