#include "platform/SaveFile.h"

#include "platform/SystemError.h"
#include "platform/Throwable.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zarnv2 {

namespace {

constexpr int MAX_LINK_HOPS = 40;  // as the kernel allows

// Thrown with the name the caller gave, as writing into that file would fail.
[[noreturn]] void fail(const std::string& path, int err, bool opening) {
    const std::string message = path + " (" + systemErrorText(err) + ")";
    if (opening) throw FileNotFoundException(message);
    throw IOException(message);
}

// The file a chain of symbolic links ends at (possibly one that does not exist yet).
std::string followLinks(const std::string& path) {
    std::string at = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
        if (hops == MAX_LINK_HOPS) fail(path, ELOOP, true);
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) fail(path, n < 0 ? errno : ENAMETOOLONG, true);
        const std::string link(target.data(), static_cast<size_t>(n));
        const size_t slash = at.rfind('/');
        at = (!link.empty() && link.front() == '/') || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
    }
}

// From offset `at` on, or where the descriptor stands for a negative one (a device).
bool writeAll(int fd, std::string_view data, off_t at) {
    while (!data.empty()) {
        const ssize_t w = at < 0 ? ::write(fd, data.data(), data.size()) : ::pwrite(fd, data.data(), data.size(), at);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(w));
        if (at >= 0) at += w;
    }
    return true;
}

// A new file beside `target`, created exclusively under a name no other save
// (of this process or another) uses; -1 with errno when the folder refuses.
int createTemporary(const std::string& target, mode_t mode, std::string& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The old file keeps its identity: overwritten from the start, then cut to
// the new length (over existing blocks first, so a full disk hurts least).
SaveMode writeInPlace(const std::string& path, int fd, std::string_view data) {
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);  // a device has no start or length
    const bool ok = writeAll(fd, data, regular ? 0 : -1) &&
                    (!regular || ::ftruncate(fd, static_cast<off_t>(data.size())) == 0);
    const int err = errno;
    ::close(fd);
    if (!ok) fail(path, err, false);
    return SaveMode::InPlace;
}

// The owner where this process may set it (else the group alone, where it
// may), then the permission bits: a change of owner clears the set-id bits.
void keepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not allowed: the new file stays this process's own, as writing a new file would make it.
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// Whether a folder that refuses a new file (or its renaming) may still let
// the file itself be written.
bool folderRefuses(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG; }

}  // namespace

SaveMode saveFile(const std::string& path, std::string_view data) {
    const std::string target = followLinks(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    int fd = -1;  // the old file, opened as writing into it would open it
    if (exists) {
        fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) fail(path, errno, true);
        if (!S_ISREG(old.st_mode) || old.st_nlink > 1) return writeInPlace(path, fd, data);
    }

    std::string temporary;
    const int out = createTemporary(target, exists ? (old.st_mode & 0777) : 0666, temporary);
    if (out < 0) {
        const int err = errno;
        if (exists && folderRefuses(err)) return writeInPlace(path, fd, data);
        if (fd >= 0) ::close(fd);
        fail(path, err, true);
    }
    if (exists) keepOwnerAndMode(out, old);
    bool written = writeAll(out, data, 0) && ::fsync(out) == 0;
    int err = errno;
    if (::close(out) != 0 && written) {
        written = false;
        err = errno;
    }
    const bool replaced = written && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (written && !replaced) err = errno;
    if (!replaced) {
        ::unlink(temporary.c_str());
        // A folder may let a file be written but not be replaced (a sticky one, say).
        if (written && exists && folderRefuses(err)) return writeInPlace(path, fd, data);
        if (fd >= 0) ::close(fd);
        fail(path, err, false);
    }
    if (fd >= 0) ::close(fd);
    return SaveMode::Replaced;
}

}  // namespace zarnv2
