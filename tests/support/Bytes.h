/*
 * Writes byte vectors to files, replacing old content, and reads whole files back, in binary mode
 * so no byte is translated; neither reports failure, and an unopenable file reads as empty.
 */
#pragma once
// Whole files as bytes, for fixtures and checks.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zarnv2::test {

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zarnv2::test
