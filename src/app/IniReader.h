#pragma once

namespace zarnv2 {

class ZarnV2;
struct Settings;

// Applies "ZarnV2.ini", when it exists, to a window under construction: the
// default directory, both bitrate lists, the repeat mode, the current index
// and the playlist. Any failure passes out and fails the window's build.
class IniReader {
public:
    explicit IniReader(ZarnV2* parent);

    // The one place where settings reach a window's objects.
    static void apply(const Settings& s, ZarnV2* parent);
};

}  // namespace zarnv2
