#pragma once

#include <string>

namespace zarnv2 {

class ZarnV2;

// Applies "ZarnV2.ini", when it exists, to a window under construction: the
// default directory, both bitrate lists, the repeat mode, the current index
// and the playlist. Any failure passes out and fails the window's build.
class IniReader {
public:
    static constexpr const char* FILE_NAME = "ZarnV2.ini";
    explicit IniReader(ZarnV2* parent);
};

}  // namespace zarnv2
