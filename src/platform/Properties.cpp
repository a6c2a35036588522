#include "platform/Properties.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <utility>

namespace zarnv2 {

std::optional<std::string> Properties::getProperty(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_);
    const auto it = table_.find(key);
    if (it == table_.end()) return std::nullopt;
    return it->second;
}

void Properties::setProperty(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(m_);
    table_[key] = value;
}

std::vector<std::string> Properties::keys() const {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::string> out;
    out.reserve(table_.size());
    for (const auto& kv : table_) out.push_back(kv.first);
    return out;
}

size_t Properties::size() const {
    std::lock_guard<std::mutex> lock(m_);
    return table_.size();
}

namespace {

bool isBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\f'; }

// The logical lines of the text: comments and blank lines dropped, lines that
// end in an odd number of backslashes joined with the next one (whose leading
// blanks are dropped).
std::vector<std::u32string> logicalLines(const std::u32string& text) {
    std::vector<std::u32string> lines;
    std::u32string line;
    bool continuing = false;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        std::u32string part = text.substr(i, end - i);
        i = end;
        if (i < text.size()) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        size_t start = 0;
        while (start < part.size() && isBlank(part[start])) ++start;
        part.erase(0, start);
        if (!continuing && (part.empty() || part[0] == '#' || part[0] == '!')) continue;
        size_t slashes = 0;
        while (slashes < part.size() && part[part.size() - 1 - slashes] == '\\') ++slashes;
        continuing = slashes % 2 == 1;
        if (continuing) part.pop_back();
        line += part;
        if (!continuing) lines.push_back(std::exchange(line, {}));
    }
    if (continuing) lines.push_back(line);
    return lines;
}

int hexDigit(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

std::string unescape(const std::u32string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char32_t c = s[++i];
        switch (c) {
            case 't': out += '\t'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                char32_t v = 0;
                size_t k = 0;
                for (; k < 4 && i + 1 + k < s.size() && hexDigit(s[i + 1 + k]) >= 0; ++k) {
                    v = v * 16 + static_cast<char32_t>(hexDigit(s[i + 1 + k]));
                }
                if (k == 4) {
                    out += v;
                    i += 4;
                } else {
                    out += c;
                }
                break;
            }
            default: out += c;
        }
    }
    return toUtf8(out);
}

}  // namespace

void Properties::load(InputStream& in) {
    std::u32string text;
    for (int c = in.read(); c >= 0; c = in.read()) text += static_cast<char32_t>(c);
    for (const std::u32string& line : logicalLines(text)) {
        size_t k = 0;
        while (k < line.size() && line[k] != '=' && line[k] != ':' && !isBlank(line[k])) k += line[k] == '\\' ? 2 : 1;
        k = std::min(k, line.size());
        size_t v = k;
        while (v < line.size() && isBlank(line[v])) ++v;
        if (v < line.size() && (line[v] == '=' || line[v] == ':')) ++v;
        while (v < line.size() && isBlank(line[v])) ++v;
        setProperty(unescape(line.substr(0, k)), unescape(line.substr(v)));
    }
}

}  // namespace zarnv2
