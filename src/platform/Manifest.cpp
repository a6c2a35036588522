/*
 * Finds the manifest text beside an archive and parses its main section into name and value pairs
 * kept in file order. ofArchive() opens the file and hands it to read(), which takes its lines
 * from linesOf() and stops at the first empty one. getMainAttribute() then searches the pairs in
 * order.
 */
#include "platform/Manifest.h"

#include "platform/FileStreams.h"
#include "platform/NumberText.h"
#include "platform/Throwable.h"

#include <cctype>

namespace zarnv2 {

namespace {

// The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

std::vector<std::string> linesOf(InputStream& in) {
    std::vector<std::string> lines;
    std::string line;
    // Tells a last line without LF from the nothing that follows a final LF, which must not count
    // as a line.
    bool pending = false;
    for (int b = in.read(); b >= 0; b = in.read()) {
        if (b == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
            pending = false;
        } else {
            line += static_cast<char>(b);
            pending = true;
        }
    }
    if (pending) lines.push_back(line);
    return lines;
}

}  // namespace

std::optional<Manifest> Manifest::ofArchive(const File& archive) {
    if (!archive.isFile()) throw FileNotFoundException(archive.getPath() + " (No such file or directory)");
    const File manifest(archive.getPath() + suffix);
    if (!manifest.exists()) return std::nullopt;
    FileInputStream file(manifest);
    BufferedInputStream in(file);
    Manifest m = read(in);
    file.close();
    return m;
}

Manifest Manifest::read(InputStream& in) {
    Manifest m;
    for (const std::string& line : linesOf(in)) {
        if (line.empty()) break;
        if (line[0] == ' ') {
            if (m.main_.empty()) throw IOException("invalid manifest format: continuation without a header");
            // Only the one leading blank goes, so "Name: ab" followed by " cd" gives "abcd".
            m.main_.back().second += line.substr(1);
            continue;
        }
        // The first ": " splits the line, so a value may hold another one. "Main-Class: app" has
        // its colon at 10 and its value from 12; "Name:value" without the blank is refused.
        const size_t colon = line.find(": ");
        bool ok = colon != std::string::npos && colon > 0;
        for (size_t i = 0; ok && i < colon; ++i) ok = isNameChar(line[i]);
        if (!ok) throw IOException("invalid manifest header: " + line);
        m.main_.emplace_back(line.substr(0, colon), line.substr(colon + 2));
    }
    return m;
}

std::optional<std::string> Manifest::getMainAttribute(const std::string& name) const {
    const std::string key = toLowerCase(name);
    // With a repeated name the first one in the file wins.
    for (const auto& [n, v] : main_) {
        if (toLowerCase(n) == key) return v;
    }
    return std::nullopt;
}

}  // namespace zarnv2
