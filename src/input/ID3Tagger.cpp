/*
 * Converts between an ID3Tag and the 128-byte block at the end of a file. Reading checks the
 * marker and slices fixed offsets; writing fills a zeroed block from front to back through a
 * running offset, so the order of the putField calls is the layout. Both directions first insist
 * that the file exists, which matters for writing because the "rw" mode could otherwise create it.
 */
#include "input/ID3Tagger.h"

#include "platform/FileStreams.h"
#include "platform/Throwable.h"
#include "platform/Unicode.h"

#include <array>

namespace zarnv2 {

namespace {

constexpr int kTagSize = 128;

std::string textField(const std::array<uint8_t, kTagSize>& tag, int from, int width) {
    return trimText(fromLatin1(tag.data() + from, static_cast<size_t>(width)));
}

// The low 8 bits of each character, cut or padded with zero bytes to the width.
void putField(std::array<uint8_t, kTagSize>& tag, int& at, const std::string& text, int width) {
    // Code points make one character take one byte: é, two bytes in UTF-8, is written as 0xE9. The
    // offset moves by the full width even for a short text, so the next field starts in its place.
    const std::u32string cps = toCodePoints(text);
    for (int i = 0; i < width; ++i) {
        tag[static_cast<size_t>(at++)] =
            i < static_cast<int>(cps.size()) ? static_cast<uint8_t>(cps[static_cast<size_t>(i)] & 0xFF) : 0;
    }
}

void requireExists(const File& file) {
    if (!file.exists()) throw FileNotFoundException(file.getName());
}

}  // namespace

std::optional<ID3Tag> ID3Tagger::readTag(const File& file) {
    requireExists(file);
    RandomAccessFile raf(file.getPath(), "r");
    const int64_t length = raf.length();
    // A shorter file cannot hold a tag, and the seek below would go before its start.
    if (length < kTagSize) return std::nullopt;
    raf.seek(length - kTagSize);
    std::array<uint8_t, kTagSize> b{};
    raf.read(b.data(), kTagSize);
    if (b[0] != 'T' || b[1] != 'A' || b[2] != 'G') return std::nullopt;
    ID3Tag tag;
    tag.setSong(textField(b, 3, 30));
    tag.setArtist(textField(b, 33, 30));
    tag.setAlbum(textField(b, 63, 30));
    tag.setYear(textField(b, 93, 4));
    // A zero here means that the next byte is a track number. A short, zero-padded comment also
    // lands here and yields track 0, which means none.
    if (b[125] == 0) {
        tag.setTrack(static_cast<int8_t>(b[126]));
        tag.setComment(textField(b, 97, 28));
    } else {
        tag.setTrack(0);
        tag.setComment(textField(b, 97, 30));
    }
    // The byte is read as signed, so 255 becomes -1; the mask in writeTag turns -1 back into 255.
    tag.setGenreID(static_cast<int8_t>(b[127]));
    return tag;
}

bool ID3Tagger::writeTag(const File& file, const ID3Tag& tag) {
    requireExists(file);
    RandomAccessFile raf(file.getPath(), "rw");
    // The check opens the file through its own handle, so it does not move this one's position.
    const bool hasTag = readTag(file).has_value();
    raf.seek(hasTag ? raf.length() - kTagSize : raf.length());
    std::array<uint8_t, kTagSize> b{};
    int at = 0;
    putField(b, at, "TAG", 3);
    putField(b, at, tag.getSong(), 30);
    putField(b, at, tag.getArtist(), 30);
    putField(b, at, tag.getAlbum(), 30);
    putField(b, at, tag.getYear(), 4);
    // Both forms end at offset 127: 97 + 28 + 2 with a track, 97 + 30 without.
    const bool withTrack = tag.getTrack() > 0;
    putField(b, at, tag.getComment(), withTrack ? 28 : 30);
    if (withTrack) {
        b[static_cast<size_t>(at++)] = 0;
        b[static_cast<size_t>(at++)] = static_cast<uint8_t>(tag.getTrack() & 0xFF);
    }
    b[static_cast<size_t>(at)] = static_cast<uint8_t>(tag.getGenreID() & 0xFF);
    raf.write(b.data(), kTagSize);
    raf.close();
    return true;
}

}  // namespace zarnv2
