/*
 * Treats a path as text and goes to the file system only where a method needs it. The constructors
 * tidy the text, and name, parent and child are worked out from it alone. The status queries use
 * error codes, so a failed call reads as false or 0 instead of an exception.
 */
#include "platform/File.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace zarnv2 {

File::File(std::string path) : path_(std::move(path)) {
    // Trailing separators name the same file; keep a lone root as it is.
    while (path_.size() > 1 && path_.back() == separatorChar) path_.pop_back();
}

// An empty parent adds no separator, and a root parent already ends in one: "/" with "a" gives
// "/a", not "//a".
File::File(const File& parent, const std::string& child)
    : File(parent.path_.empty() ? child
                                : (parent.path_.back() == separatorChar ? parent.path_ + child
                                                                        : parent.path_ + separator + child)) {}

std::string File::getName() const {
    const size_t i = path_.rfind(separatorChar);
    return i == std::string::npos ? path_ : path_.substr(i + 1);
}

std::optional<std::string> File::getParent() const {
    const size_t i = path_.rfind(separatorChar);
    if (i == std::string::npos) return std::nullopt;
    // A separator at index 0 belongs to the root: "/a" has the parent "/", while "/" itself has
    // none.
    if (i == 0) return path_.size() > 1 ? std::optional<std::string>(separator) : std::nullopt;
    return path_.substr(0, i);
}

std::string File::getAbsolutePath() const {
    std::error_code ec;
    // An empty path resolves to the working directory here, although exists and isDirectory answer
    // false for it.
    const fs::path p = fs::absolute(fs::path(path_.empty() ? "." : path_), ec);
    return ec ? path_ : p.string();
}

bool File::exists() const {
    std::error_code ec;
    return !path_.empty() && fs::exists(path_, ec);
}

bool File::isDirectory() const {
    std::error_code ec;
    return !path_.empty() && fs::is_directory(path_, ec);
}

bool File::isFile() const {
    std::error_code ec;
    return !path_.empty() && fs::is_regular_file(path_, ec);
}

int64_t File::length() const {
    std::error_code ec;
    if (!isFile()) return 0;
    const auto n = fs::file_size(path_, ec);
    return ec ? 0 : static_cast<int64_t>(n);
}

bool File::remove() const {
    std::error_code ec;
    // A directory is removed only when it is empty; false means that nothing was removed.
    return fs::remove(path_, ec);
}

bool File::mkdir() const {
    std::error_code ec;
    // Makes one level only, so the parent must exist. A directory that is already there gives
    // false.
    return fs::create_directory(path_, ec);
}

std::optional<std::vector<File>> File::listFiles(const std::function<bool(const File&)>& accept) const {
    std::error_code ec;
    fs::directory_iterator it(path_, ec);
    if (ec) return std::nullopt;
    std::vector<File> out;
    for (const auto& e : it) {
        File f(*this, e.path().filename().string());
        if (!accept || accept(f)) out.push_back(f);
    }
    // Directory iteration has no specified order; sorting by path makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const File& a, const File& b) { return a.getPath() < b.getPath(); });
    return out;
}

}  // namespace zarnv2
