#pragma once
// The MP3 fixtures that make_fixtures.sh made at build time.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zarnv2::test {

inline std::string fixture(const std::string& name) { return std::string(ZARNV2_INPUT_FIXTURES) + "/" + name + ".mp3"; }

// The names of all of them, sorted.
inline std::vector<std::string> allFixtures() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ZARNV2_INPUT_FIXTURES)) {
        if (e.path().extension() == ".mp3") names.push_back(e.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zarnv2::test
