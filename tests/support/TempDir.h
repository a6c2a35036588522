#pragma once
// A fresh directory under the system's temporary folder, removed with its
// contents when the object goes, and small helpers for fixture files.

#include "support/Bytes.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zarnv2::test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("zarnv2_test_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The unsigned 32-bit little-endian number at `at` (the sizes of a WAV header).
inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (static_cast<uint32_t>(b.at(at + 3)) << 24);
}

// The 8-byte header of a .zarnv2 file: frame count and bitrate, big-endian.
inline std::vector<uint8_t> zarnHeaderBytes(int32_t frames, int32_t bitrate) {
    std::vector<uint8_t> out;
    for (const int32_t v : {frames, bitrate}) {
        const auto u = static_cast<uint32_t>(v);
        for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<uint8_t>(u >> shift));
    }
    return out;
}

// Open file descriptors of this process, to see that nothing is left open.
inline size_t openFileCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

}  // namespace zarnv2::test
