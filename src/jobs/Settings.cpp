#include "jobs/Settings.h"

#include "codec/FrameLayout.h"
#include "platform/File.h"
#include "platform/FileStreams.h"
#include "platform/LineReader.h"
#include "platform/Numbers.h"
#include "platform/SaveFile.h"
#include "platform/Throwable.h"
#include "platform/Unicode.h"

namespace zarnv2 {

namespace {

constexpr size_t PLAYLIST_KEY = 9;  // "Playlist="

// The file's lines one at a time, read only as far as they are asked for.
class SettingsLines {
public:
    explicit SettingsLines(const std::string& name) : in_(name), lines_(in_) {}

    // Line `number` (1-based, asked for in order); IOException when the file ends before it.
    std::string next(int number) {
        std::string line;
        if (!lines_.next(line)) {
            throw IOException(std::string(Settings::FILE_NAME) + " ends before line " + std::to_string(number));
        }
        return line;
    }

    void close() { in_.close(); }

private:
    FileInputStream in_;
    LineReader lines_;
};

// The text after the first "=", or the whole line without one.
std::string valueOf(const std::string& line) {
    const size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The bitrate whose number the whole line ends with; no number of the table
// is a final part of another.
std::optional<int> bitrateOf(const std::string& line) {
    for (const frame::Bitrate& b : frame::kBitrates) {
        if (endsWith(line, std::to_string(b.kbps))) return b.kbps;
    }
    return std::nullopt;
}

// The playlist line's value split at each ";" in one pass; a final rest of
// one character is dropped.
std::vector<std::string> playlistOf(const std::string& line) {
    static constexpr size_t SHOWN_REST = 100;  // of a rest without ";" in the failure's message
    std::vector<std::string> paths;
    size_t at = line.find('=');
    at = at == std::string::npos ? 0 : at + 1;
    while (hasMoreCodePoints(line, at, 1)) {
        const size_t semicolon = line.find(';', at);
        if (semicolon == std::string::npos) {
            const std::string rest = line.substr(at);
            const bool cut = hasMoreCodePoints(rest, 0, SHOWN_REST);
            throw IndexOutOfBoundsException("No \";\" after the playlist entry \"" + firstCodePoints(rest, SHOWN_REST) +
                                            (cut ? "...\"" : "\""));
        }
        paths.push_back(line.substr(at, semicolon - at));
        at = semicolon + 1;
    }
    return paths;
}

std::string bitrateText(const std::optional<int>& kbps) { return kbps ? std::to_string(*kbps) : ""; }

}  // namespace

Settings Settings::parse(const Lines& line) {
    Settings s;
    const std::string root = valueOf(line(1));
    if (root != "null") s.defaultDirectory = root;
    s.bitrate1 = bitrateOf(line(2));
    s.bitrate2 = bitrateOf(line(3));
    s.repeatMode = parseInt(valueOf(line(4)));
    s.currentIndex = parseInt(valueOf(line(5)));
    const std::string playlist = line(6);
    if (hasMoreCodePoints(playlist, 0, PLAYLIST_KEY)) s.playlist = playlistOf(playlist);
    return s;
}

std::string Settings::format() const {
    std::string text;
    text += "DefaultDirectory=" + defaultDirectory.value_or("null") + "\n";
    text += "Bitrate1=" + bitrateText(bitrate1) + "\n";
    text += "Bitrate2=" + bitrateText(bitrate2) + "\n";
    text += "RepeatMode=" + std::to_string(repeatMode) + "\n";
    text += "CurrentIndex=" + std::to_string(currentIndex) + "\n";
    text += "Playlist=";
    if (playlist) {
        for (const std::string& path : *playlist) text += path + ";";
    }
    text += "\n";
    return text;
}

std::optional<Settings> Settings::read() {
    if (!File(FILE_NAME).exists()) return std::nullopt;
    SettingsLines lines(FILE_NAME);
    Settings s = parse([&lines](int n) { return lines.next(n); });
    lines.close();  // nothing after the sixth line is read
    return s;
}

void Settings::write() const { saveFile(FILE_NAME, format()); }

bool Settings::fitsOnALine(const std::string& text) { return text.find_first_of("\n\r") == std::string::npos; }

}  // namespace zarnv2
