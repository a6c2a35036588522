/*
 * Writes a settings table as text: two comment lines, then the entries sorted by key. The sort
 * compares keys through utf16, and writeLine sends each finished line to the stream in a single
 * write.
 */
#include "input/OrderedProperties.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

namespace zarnv2 {

namespace {

// A code point above 0xFFFF becomes a surrogate pair: 0x1F600 gives 0xD83D, 0xDE00. Such keys
// therefore sort before those starting at U+E000 to U+FFFF, which comparing the UTF-8 bytes would
// reverse.
std::u16string utf16(const std::string& utf8) {
    std::u16string out;
    for (const char32_t c : toCodePoints(utf8)) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

// The platform's default date text: "Tue Mar 05 14:07:09 CET 2024".
std::string dateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream os;
    // Keeps the day and month names English whatever the global locale is.
    os.imbue(std::locale::classic());
    os << std::put_time(&local, "%a %b %d %H:%M:%S %Z %Y");
    return os.str();
}

void writeLine(OutputStream& out, const std::string& line) {
    std::string bytes;
    for (const char32_t c : toCodePoints(line)) bytes += static_cast<char>(c & 0xFF);
    bytes += '\n';
    out.write(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace

void OrderedProperties::store(OutputStream& out, const std::string& header) const {
    std::vector<std::string> sorted = keys();
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return utf16(a) < utf16(b); });
    writeLine(out, "#" + header);
    writeLine(out, "#" + dateText());
    for (const std::string& key : sorted) {
        writeLine(out, key + "=" + doubleSlash(getProperty(key).value_or("")));
    }
    out.flush();
    // The flush stands outside the try, so a failure to push out the data is still reported; only
    // a failing close is swallowed.
    try {
        out.close();
    } catch (...) {
    }
}

std::string OrderedProperties::doubleSlash(const std::string& value) {
    std::string out;
    // Going byte by byte is enough for UTF-8, where a backslash byte never occurs inside a longer
    // sequence.
    for (const char c : value) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

}  // namespace zarnv2
