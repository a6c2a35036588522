/*
 * Keeps a locked map of text settings and fills it from properties text. load() takes whole
 * logical lines from forEachLogicalLine(), which joins the physical lines of a LineReader, splits
 * each into key and value and stores the unescaped pair through setProperty(). The lock is taken
 * per entry, so other threads can see a table that is partly loaded.
 */
#include "platform/Properties.h"

#include "platform/LineReader.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace zarnv2 {

std::optional<std::string> Properties::getProperty(const std::string& key) const {
    std::lock_guard<std::mutex> lock(m_);
    const auto it = table_.find(key);
    if (it == table_.end()) return std::nullopt;
    // Returned as a copy made under the lock, so a later change to the table does not touch it.
    return it->second;
}

void Properties::setProperty(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(m_);
    // A repeated key takes the newest value, also within one loaded file.
    table_[key] = value;
}

std::vector<std::string> Properties::keys() const {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::string> out;
    out.reserve(table_.size());
    // A snapshot in the map's sorted order, not in the order of the file.
    for (const auto& kv : table_) out.push_back(kv.first);
    return out;
}

size_t Properties::size() const {
    std::lock_guard<std::mutex> lock(m_);
    return table_.size();
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// The logical lines of a stream: comments and blank lines dropped, lines that
// end in an odd number of backslashes joined with the next one (whose leading
// blanks are dropped). Each line is handed to `f` as soon as it is whole.
template <typename F>
void forEachLogicalLine(InputStream& in, F f) {
    LineReader lines(in);
    std::string part, line;
    bool continuing = false;
    while (lines.next(part)) {
        size_t start = 0;
        while (start < part.size() && isBlank(part[start])) ++start;
        // Tested only where a logical line begins: after a backslash, "#" is plain text and a
        // blank line ends the entry. A comment is skipped before its backslashes are counted, so
        // it cannot continue.
        if (!continuing && (start == part.size() || part[start] == '#' || part[start] == '!')) continue;
        size_t slashes = 0;
        while (slashes < part.size() - start && part[part.size() - 1 - slashes] == '\\') ++slashes;
        // Backslashes pair up as escapes, and only an odd one is left to join lines: two at the
        // end are one literal backslash, three are that and a continuation.
        continuing = slashes % 2 == 1;
        line.append(part, start, part.size() - start - (continuing ? 1 : 0));
        if (!continuing) {
            f(line);
            line.clear();
        }
    }
    // The stream ended right after a continuation mark; what was gathered is still an entry.
    if (continuing) f(line);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Without the unsigned step a byte such as 0xE9 could be sign-extended to 0xFFFFFFE9.
char32_t latin1(char c) { return static_cast<char32_t>(static_cast<unsigned char>(c)); }

std::string unescape(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash with nothing after it stands for itself.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += latin1(s[i]);
            continue;
        }
        const char c = s[++i];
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
                    out += latin1(c);
                }
                break;
            }
            default: out += latin1(c);
        }
    }
    return toUtf8(out);
}

}  // namespace

void Properties::load(InputStream& in) {
    // Line by line: a large file costs no more than its longest line.
    forEachLogicalLine(in, [this](const std::string& line) {
        // Split before unescaping, so that an escaped separator stays in the key. A backslash
        // steps over the character after it: a\=b=c gives the key "a=b" and the value "c".
        size_t k = 0;
        while (k < line.size() && line[k] != '=' && line[k] != ':' && !isBlank(line[k])) k += line[k] == '\\' ? 2 : 1;
        k = std::min(k, line.size());
        size_t v = k;
        while (v < line.size() && isBlank(line[v])) ++v;
        // At most one separator is taken, so "a = =b" gives "=b". A key alone gets an empty value.
        if (v < line.size() && (line[v] == '=' || line[v] == ':')) ++v;
        while (v < line.size() && isBlank(line[v])) ++v;
        setProperty(unescape(line.substr(0, k)), unescape(line.substr(v)));
    });
}

}  // namespace zarnv2
