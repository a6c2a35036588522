/*
 * Converts between UTF-8 bytes and code points, and builds counting, cutting and case mapping on
 * that. Reading goes through decodeAt, which reports how many bytes it consumed so that callers
 * can step forward. Writing goes through the single-character toUtf8. Case mapping decodes the
 * whole text, maps each code point and encodes it again, while digits are looked up in a sorted
 * table.
 */
#include "platform/Unicode.h"

#include <clocale>
#include <cwctype>
#include <iterator>
#include <locale.h>

namespace zarnv2 {

namespace {

// The code point at byte i and its length in bytes; a malformed byte is
// U+FFFD of one byte.
char32_t decodeAt(const std::string& s, size_t i, size_t& length) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the number of continuation bytes: 0xC3 >> 5 is 6, so one
    // follows. A stray continuation byte, or one from 0xF8 up, gives -1.
    int extra = b0 < 0x80 ? 0 : (b0 >> 5) == 6 ? 1 : (b0 >> 4) == 14 ? 2 : (b0 >> 3) == 30 ? 3 : -1;
    char32_t c = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
    // The bounds are checked before the loop reads ahead, so a sequence cut off by the end of the
    // text counts as malformed.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        ok = (b & 0xC0) == 0x80;
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values past U+10FFFF: 0xC0 0x80 decodes to 0, below
    // the two-byte minimum 0x80. Testing ok first matters, since extra may be -1 and must not
    // index the table.
    if (ok && (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    // The length is at least 1 even on failure, so callers' loops end, and decoding resumes at the
    // very next byte.
    length = ok ? static_cast<size_t>(extra) + 1 : 1;
    return ok ? c : U'\uFFFD';
}

}  // namespace

std::u32string toCodePoints(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0, n = 0; i < s.size(); i += n) out += decodeAt(s, i, n);
    return out;
}

// The first byte carries the length mark and the top bits, and each later byte carries six bits.
// U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string toUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string toUtf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) out += toUtf8(c);
    return out;
}

std::string fromLatin1(const uint8_t* bytes, size_t count) {
    std::string out;
    out.reserve(count);
    // Bytes from 0x80 up become two bytes each, so the result can outgrow the reserved size.
    for (size_t i = 0; i < count; ++i) out += toUtf8(static_cast<char32_t>(bytes[i]));
    return out;
}

size_t codePointCount(const std::string& utf8) {
    size_t count = 0;
    for (size_t i = 0, n = 0; i < utf8.size(); i += n, ++count) decodeAt(utf8, i, n);
    return count;
}

// The start should be a character boundary, as continuation bytes met on their own count as one
// code point each. With n = 0 this tells whether any byte is left; a start at or past the end
// gives false.
bool hasMoreCodePoints(const std::string& utf8, size_t from, size_t n) {
    size_t count = 0;
    for (size_t i = from, len = 0; i < utf8.size(); i += len) {
        decodeAt(utf8, i, len);
        if (++count > n) return true;
    }
    return false;
}

std::string firstCodePoints(const std::string& utf8, size_t n) {
    std::u32string cps;
    size_t i = 0;
    for (size_t len = 0; i < utf8.size() && cps.size() < n; i += len) cps += decodeAt(utf8, i, len);
    // A text that fits comes back byte for byte, malformed bytes included; a shortened one is
    // encoded again, with U+FFFD in their place.
    return i >= utf8.size() ? utf8 : toUtf8(cps);
}

// Bytes up to 0x20 are whole characters in UTF-8, so trimming bytes trims characters.
std::string trimText(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

namespace {

locale_t utf8Locale() {
    // Built once on first use, thread-safely, and kept for the life of the process. It makes the
    // mapping independent of the global locale; if "C.UTF-8" cannot be created, "C" takes its
    // place.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return loc;
}

template <typename F>
std::string mapText(const std::string& utf8, F f) {
    std::u32string cps = toCodePoints(utf8);
    // One code point maps to one code point, so their number stays the same though the byte length
    // may change.
    for (char32_t& c : cps) c = f(c);
    return toUtf8(cps);
}

// Unicode general category Nd: runs of consecutive code points.
constexpr char32_t kDigitRuns[][2] = {
    {0x30, 0x39},       {0x660, 0x669},     {0x6F0, 0x6F9},     {0x7C0, 0x7C9},     {0x966, 0x96F},
    {0x9E6, 0x9EF},     {0xA66, 0xA6F},     {0xAE6, 0xAEF},     {0xB66, 0xB6F},     {0xBE6, 0xBEF},
    {0xC66, 0xC6F},     {0xCE6, 0xCEF},     {0xD66, 0xD6F},     {0xDE6, 0xDEF},     {0xE50, 0xE59},
    {0xED0, 0xED9},     {0xF20, 0xF29},     {0x1040, 0x1049},   {0x1090, 0x1099},   {0x17E0, 0x17E9},
    {0x1810, 0x1819},   {0x1946, 0x194F},   {0x19D0, 0x19D9},   {0x1A80, 0x1A89},   {0x1A90, 0x1A99},
    {0x1B50, 0x1B59},   {0x1BB0, 0x1BB9},   {0x1C40, 0x1C49},   {0x1C50, 0x1C59},   {0xA620, 0xA629},
    {0xA8D0, 0xA8D9},   {0xA900, 0xA909},   {0xA9D0, 0xA9D9},   {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},
    {0xABF0, 0xABF9},   {0xFF10, 0xFF19},   {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F},
    {0x110F0, 0x110F9}, {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9}, {0x11450, 0x11459},
    {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9}, {0x11730, 0x11739}, {0x118E0, 0x118E9},
    {0x11950, 0x11959}, {0x11C50, 0x11C59}, {0x11D50, 0x11D59}, {0x11DA0, 0x11DA9}, {0x16A60, 0x16A69},
    {0x16AC0, 0x16AC9}, {0x16B50, 0x16B59}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9},
    {0x1E950, 0x1E959}, {0x1FBF0, 0x1FBF9},
};

}  // namespace

char32_t toLowerCase(char32_t c) {
    // ASCII is mapped by arithmetic, without a locale lookup: 'A' is 65 and becomes 97.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8Locale()));
}

char32_t toUpperCase(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), utf8Locale()));
}

std::string lowerCaseText(const std::string& utf8) {
    return mapText(utf8, [](char32_t c) { return toLowerCase(c); });
}
std::string upperCaseText(const std::string& utf8) {
    return mapText(utf8, [](char32_t c) { return toUpperCase(c); });
}

bool isDigit(char32_t c) {
    // The early exit relies on the runs being in ascending order: 'A' (0x41) lies past the first
    // run and below 0x660, so the second run ends the search. A run can hold several sets of ten,
    // so an offset into it is not a digit's value.
    for (const auto& run : kDigitRuns) {
        if (c < run[0]) return false;
        if (c <= run[1]) return true;
    }
    return false;
}

}  // namespace zarnv2
