#pragma once
// Reads and writes the ID3v1 tag: the last 128 bytes of an MP3 file.
//
//   0..2    "TAG"
//   3..32   song title      (ISO 8859-1, padded with zero bytes)
//   33..62  artist
//   63..92  album
//   93..96  year
//   97..126 comment, or 97..124 comment, 125 = 0, 126 = track number
//   127     genre number

#include "input/ID3Tag.h"
#include "platform/File.h"

#include <optional>

namespace zarnv2 {

class ID3Tagger {
public:
    // Absent when the file has no tag. FileNotFoundException (the file's name)
    // when the file does not exist; I/O errors pass through.
    static std::optional<ID3Tag> readTag(const File& file);
    // Replaces the file's tag in place, or appends one. Always true when it returns.
    static bool writeTag(const File& file, const ID3Tag& tag);

    ID3Tagger() = delete;
};

}  // namespace zarnv2
