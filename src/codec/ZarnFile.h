#pragma once
// A file path that describes itself: its name followed by the play time and
// bitrate of its header, or by " (invalid file)". Playlist entries are these.

#include "platform/File.h"

#include <string>

namespace zarnv2 {

class ZarnFile : public File {
public:
    explicit ZarnFile(const File& f) : File(f) {}

    // name + " (m'ss NNNkbps)", or name + " (invalid file)". Reads the header
    // at every call and never fails.
    std::string toString() const;
    // The path up to and including its last separator; "" when it has none.
    std::string getDirectory() const;

    // "(m'ss NNNkbps)" from the header of f, the file closed again before it
    // returns. Fails as the open or the header check fails.
    static std::string describe(const File& f);
};

}  // namespace zarnv2
