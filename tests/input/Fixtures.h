#pragma once
// The MP3 fixtures that make_fixtures.sh made at build time.

#include <string>

namespace zarnv2::test {

inline std::string fixture(const std::string& name) { return std::string(ZARNV2_INPUT_FIXTURES) + "/" + name + ".mp3"; }

}  // namespace zarnv2::test
