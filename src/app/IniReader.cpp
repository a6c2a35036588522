#include "app/IniReader.h"

#include "app/ZarnV2.h"
#include "app/ZarnV2Encoder.h"
#include "codec/ZarnFile.h"
#include "platform/File.h"
#include "platform/FileStreams.h"
#include "platform/Numbers.h"
#include "platform/Throwable.h"
#include "platform/Unicode.h"
#include "player/Playlist.h"
#include "player/TransportButtons.h"
#include "player/ZarnV2Player.h"

#include <QComboBox>

#include <vector>

namespace zarnv2 {

namespace {

// The text lines of the file: a line ends at LF, CR or CR LF.
std::vector<std::string> readLines(const std::string& name) {
    FileInputStream in(name);
    std::string text;
    uint8_t buf[8192];
    for (int n; (n = in.read(buf, sizeof buf)) > 0;) text.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    in.close();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

const std::string& line(const std::vector<std::string>& lines, size_t number) {
    if (lines.size() < number) {
        throw IOException(std::string(IniReader::FILE_NAME) + " ends before line " + std::to_string(number));
    }
    return lines[number - 1];
}

// The text after the first "=", or the whole line without one.
std::string valueOf(const std::string& line) {
    const size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Selects the entry whose number the whole line ends with; none: no change.
void selectBitrate(ZarnV2Encoder* encoder, const std::string& line) {
    static constexpr const char* numbers[9] = {"64", "96", "128", "160", "192", "256", "320", "384", "512"};
    for (int i = 0; i < 9; ++i) {
        if (endsWith(line, numbers[i])) encoder->cob->setCurrentIndex(i);
    }
}

}  // namespace

IniReader::IniReader(ZarnV2* parent) {
    if (!File(FILE_NAME).exists()) return;
    const std::vector<std::string> lines = readLines(FILE_NAME);

    const std::string root = valueOf(line(lines, 1));
    parent->setRoot(root == "null" ? std::nullopt : std::optional<std::string>(root));
    selectBitrate(parent->encoder1, line(lines, 2));
    selectBitrate(parent->encoder2, line(lines, 3));
    parent->pl->repeat->setState(parseInt(valueOf(line(lines, 4))));
    parent->player->currentIndex = parseInt(valueOf(line(lines, 5)));

    const std::string& playlist = line(lines, 6);
    if (codePointCount(playlist) > 9) {
        std::string rest = valueOf(playlist);
        while (codePointCount(rest) > 1) {
            const size_t semicolon = rest.find(';');
            if (semicolon == std::string::npos) {
                throw IndexOutOfBoundsException("No \";\" after the playlist entry \"" + rest + "\"");
            }
            parent->pl->v.add(ZarnFile(File(rest.substr(0, semicolon))));
            rest = rest.substr(semicolon + 1);
        }
        parent->player->initLabel();
        parent->player->play->setEnabled(true);
        parent->player->last->setEnabled(true);
        parent->player->next->setEnabled(true);
    }
    parent->pl->repaintScroll();
}

}  // namespace zarnv2
