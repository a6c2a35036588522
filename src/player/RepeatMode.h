#pragma once

namespace zarnv2 {

// The playlist's repeat button: what playback does at the end of an entry.
// The settings file keeps the number; any number it has is taken as it is
// (one above Entry steps on by one per click, below Off stays unnamed).
enum class RepeatMode : int {
    Off = 0,    // on to the next entry, ending after the last
    List = 1,   // on to the next entry, after the last the first again
    Entry = 2,  // the same entry again
};

}  // namespace zarnv2
