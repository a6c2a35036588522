#pragma once
// The MP3 and WAV fixtures that make_fixtures.sh made at build time.

#include "support/Scratch.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zarnv2::test {

// A fixture by its file name, extension included.
inline std::string fixtureFile(const std::string& fileName) {
    return std::string(ZARNV2_INPUT_FIXTURES) + "/" + fileName;
}
// An MP3 fixture by its name.
inline std::string fixture(const std::string& name) { return fixtureFile(name + ".mp3"); }

// The names of all the MP3 ones, sorted.
inline std::vector<std::string> allFixtures() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ZARNV2_INPUT_FIXTURES)) {
        if (e.path().extension() == ".mp3") names.push_back(e.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The seconds of audio `soxi` reads in an MP3 fixture; 0 when it cannot.
inline double soxiSeconds(const std::string& name) {
    int status = 0;
    const std::string out = commandOutput("soxi -D '" + fixture(name) + "' 2>/dev/null", &status);
    return status == 0 ? std::strtod(out.c_str(), nullptr) : 0.0;
}

// The fixture's real duration in seconds: what soxi reads, or for the files
// that mislead it (a lying tag, a change of channels on the way) what it
// reads in the files they were made from.
inline double realSeconds(const std::string& name) {
    static const std::map<std::string, std::vector<std::string>> madeFrom = {
        {"tagcount_7fffffff_44100_stereo", {"vbr_xing_44100_stereo"}},
        {"tagcount_200000_44100_tiny", {"vbr_xing_44100_tiny"}},
        {"concat_stereo_mono_44100", {"cbr_notag_44100_stereo", "cbr_notag_44100_mono"}},
    };
    const auto it = madeFrom.find(name);
    if (it == madeFrom.end()) return soxiSeconds(name);
    double seconds = 0;
    for (const std::string& source : it->second) seconds += soxiSeconds(source);
    return seconds;
}

}  // namespace zarnv2::test
