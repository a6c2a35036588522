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

namespace zarnv2 {

namespace {

// The file's lines one at a time, read only as far as they are asked for: a
// line ends at LF, CR or CR LF.
class LineReader {
public:
    explicit LineReader(const std::string& name) : in_(name) {}

    // Line `number` (1-based, asked for in order); IOException when the file ends before it.
    std::string next(int number) {
        std::string line;
        for (;;) {
            if (pos_ == count_ && !fill()) {
                if (line.empty()) {
                    throw IOException(std::string(IniReader::FILE_NAME) + " ends before line " + std::to_string(number));
                }
                return line;  // the last line, without a line end
            }
            if (skipLF_) {
                skipLF_ = false;
                if (buf_[pos_] == '\n') {
                    ++pos_;
                    continue;
                }
            }
            const uint8_t* start = buf_ + pos_;
            const uint8_t* end = buf_ + count_;
            const uint8_t* stop = start;
            while (stop != end && *stop != '\n' && *stop != '\r') ++stop;
            line.append(reinterpret_cast<const char*>(start), static_cast<size_t>(stop - start));
            pos_ += static_cast<int>(stop - start);
            if (stop != end) {
                skipLF_ = *stop == '\r';
                ++pos_;
                return line;
            }
        }
    }

    void close() { in_.close(); }

private:
    bool fill() {
        const int n = in_.read(buf_, sizeof buf_);
        pos_ = 0;
        count_ = n > 0 ? n : 0;
        return n > 0;
    }

    FileInputStream in_;
    uint8_t buf_[65536];
    int pos_ = 0, count_ = 0;
    bool skipLF_ = false;  // the last line ended at CR: a LF right after it belongs to it
};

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

// The playlist line's value split at each ";" in one pass; a final rest of
// one character is dropped.
void readPlaylist(Playlist* pl, const std::string& line) {
    static constexpr size_t SHOWN_REST = 100;  // of a rest without ";" in the failure's message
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
        pl->v.add(ZarnFile(File(line.substr(at, semicolon - at))));
        at = semicolon + 1;
    }
}

}  // namespace

IniReader::IniReader(ZarnV2* parent) {
    if (!File(FILE_NAME).exists()) return;
    LineReader lines(FILE_NAME);

    const std::string root = valueOf(lines.next(1));
    parent->setRoot(root == "null" ? std::nullopt : std::optional<std::string>(root));
    selectBitrate(parent->encoder1, lines.next(2));
    selectBitrate(parent->encoder2, lines.next(3));
    parent->pl->repeat->setState(parseInt(valueOf(lines.next(4))));
    parent->player->currentIndex = parseInt(valueOf(lines.next(5)));

    const std::string playlist = lines.next(6);
    lines.close();  // nothing after the sixth line is read
    if (hasMoreCodePoints(playlist, 0, 9)) {
        readPlaylist(parent->pl, playlist);
        parent->player->initLabel();
        parent->player->play->setEnabled(true);
        parent->player->last->setEnabled(true);
        parent->player->next->setEnabled(true);
    }
    parent->pl->repaintScroll();
}

}  // namespace zarnv2
