#pragma once
// Character work on UTF-8 texts by code point: conversions, ISO 8859-1 bytes,
// trimming, case rules of the platform's locale and decimal digits.

#include <cstdint>
#include <string>

namespace zarnv2 {

// Malformed bytes each become U+FFFD.
std::u32string toCodePoints(const std::string& utf8);
std::string toUtf8(const std::u32string& text);
std::string toUtf8(char32_t c);

// Each byte is the character of the same code.
std::string fromLatin1(const uint8_t* bytes, size_t count);

size_t codePointCount(const std::string& utf8);
// Whether the text from byte `from` on holds more than n code points; reads
// no further than it must, so it stays cheap on very long texts.
bool hasMoreCodePoints(const std::string& utf8, size_t from, size_t n);
// The first n code points (all of the text when it is shorter).
std::string firstCodePoints(const std::string& utf8, size_t n);

// Drops every character up to U+0020 from both ends.
std::string trimText(const std::string& utf8);

// Simple (one-to-one) case mapping of the UTF-8 locale.
char32_t toLowerCase(char32_t c);
char32_t toUpperCase(char32_t c);
std::string lowerCaseText(const std::string& utf8);
std::string upperCaseText(const std::string& utf8);

// A decimal digit in the Unicode sense (general category Nd).
bool isDigit(char32_t c);

}  // namespace zarnv2
