/*
 * Turns floating-point values into decimal text and lower-cases ASCII. Both toDecimalText()
 * overloads go through one template, so that the shortest digits are found for the value's own
 * type: 0.1f gives "0.1", not the longer digits of its double value.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace zarnv2 {

namespace {

// Shortest round-trip digits and decimal exponent: value = 0.d1d2d3... × 10^exp10
// written here as digits "d1d2..." and the exponent of d1 (value = d1.d2... × 10^e).
template <typename T>
std::string format(T v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Zero is settled here, with its sign taken from the sign bit because -0.0 compares equal to
    // 0; further down it would fall into the scientific branch.
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";

    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, r.ptr);  // "-d.dddde+XX"
    std::string sign;
    if (sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const size_t e = sci.find('e');
    std::string digits = sci.substr(0, e);
    // atoi accepts the exponent's sign and leading zeros: "+03" gives 3.
    const int exp = std::atoi(sci.c_str() + e + 1);
    if (digits.size() > 1) digits.erase(1, 1);  // drop the point
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const double a = std::fabs(static_cast<double>(v));
    std::string out;
    if (a >= 1e-3 && a < 1e7) {
        if (exp >= 0) {
            // Digits before the point: 1234.5 has digits "12345" and exp 3, so 4 of them make
            // "1234.5"; 100 has digits "1" and exp 2, so two zeros are added for "100.0".
            const size_t intLen = static_cast<size_t>(exp) + 1;
            if (digits.size() <= intLen) {
                out = digits + std::string(intLen - digits.size(), '0') + ".0";
            } else {
                out = digits.substr(0, intLen) + "." + digits.substr(intLen);
            }
        } else {
            // 0.00123 has digits "123" and exp -3, so two zeros follow the point.
            out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
        }
    } else {
        out = digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : std::string("0")) + "E" +
              std::to_string(exp);
    }
    return sign + out;
}

}  // namespace

std::string toDecimalText(double d) { return format(d); }
std::string toDecimalText(float f) { return format(f); }

std::string toLowerCase(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace zarnv2
