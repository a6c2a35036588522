#pragma once
// A path text and what the program asks of it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarnv2 {

class File {
public:
    static constexpr char separatorChar = '/';
    static constexpr const char* separator = "/";

    File() = default;
    explicit File(std::string path);
    File(const File& parent, const std::string& child);

    const std::string& getPath() const { return path_; }
    std::string getName() const;                     // after the last separator
    std::optional<std::string> getParent() const;    // before the last separator, absent when none
    std::string getAbsolutePath() const;
    bool exists() const;
    bool isDirectory() const;
    bool isFile() const;
    int64_t length() const;  // 0 when absent or not a file
    bool remove() const;
    bool mkdir() const;
    // Entries of a directory (absent when this is not a readable directory).
    std::optional<std::vector<File>> listFiles(const std::function<bool(const File&)>& accept = {}) const;

    bool operator==(const File& o) const { return path_ == o.path_; }

private:
    std::string path_;
};

}  // namespace zarnv2
