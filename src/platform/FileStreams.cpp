/*
 * Moves bytes between callers and POSIX descriptors, with buffered and in-memory streams
 * alongside. Files are opened through openOrThrow, and their bytes pass through readSome and
 * writeAll, which turn system errors into exceptions. A descriptor of -1 marks a closed file. File
 * output collects in buf_ until drain writes it, so the file lags behind until flush or close.
 * BufferedInputStream sits on another stream and keeps marked bytes so that reset can replay them.
 */
#include "platform/FileStreams.h"

#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/Throwable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarnv2 {

namespace {

std::string reason() { return systemErrorText(errno); }

int openOrThrow(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // The system lets a directory be opened for reading, so the type is checked here and a
        // directory fails at opening, not at the first read.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            // Set after the close, which may itself change errno, so that the message gives the
            // right reason.
            errno = EISDIR;
            fd = -1;
        }
    }
    if (fd < 0) throw FileNotFoundException(path + " (" + reason() + ")");
    return fd;
}

void ensureOpen(int fd) {
    if (fd < 0) throw IOException("Stream Closed");
}

ssize_t readSome(int fd, uint8_t* b, int len) {
    for (;;) {
        const ssize_t r = ::read(fd, b, static_cast<size_t>(len));
        if (r >= 0) return r;
        // A signal that interrupts the call is no failure; the read is simply tried again.
        if (errno != EINTR) throw IOException(reason());
    }
}

void writeAll(int fd, const uint8_t* b, size_t len) {
    while (len > 0) {
        const ssize_t w = ::write(fd, b, len);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw IOException(reason());
        }
        // The system may accept fewer bytes than asked: if 6 of 10 are taken, the next round
        // offers the remaining 4.
        b += w;
        len -= static_cast<size_t>(w);
    }
}

}  // namespace

// ---- FileInputStream

FileInputStream::FileInputStream(const std::string& path) : fd_(openOrThrow(path, O_RDONLY)), path_(path) {}
FileInputStream::FileInputStream(const File& file) : FileInputStream(file.getPath()) {}
FileInputStream::~FileInputStream() {
    if (fd_ >= 0) ::close(fd_);
}

int FileInputStream::read() {
    uint8_t c;
    return read(&c, 1) == 1 ? c : -1;
}

int FileInputStream::read(uint8_t* b, int len) {
    ensureOpen(fd_);
    if (len <= 0) return 0;
    const ssize_t r = readSome(fd_, b, len);
    // The system's 0 means end of file, which a stream reports as -1. Empty requests were answered
    // above, so they cannot be mistaken for the end.
    return r == 0 ? -1 : static_cast<int>(r);
}

int64_t FileInputStream::skip(int64_t n) {
    ensureOpen(fd_);
    if (n <= 0) return 0;
    const off_t cur = ::lseek(fd_, 0, SEEK_CUR);
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    // Pipes and terminals have no position to seek, so the base class does the skipping.
    if (cur < 0 || end < 0) return InputStream::skip(n);
    // Stops at the end of the file: at position 90 of 100 bytes, skip(50) moves to 100 and returns
    // 10.
    const off_t target = std::min<off_t>(end, cur + n);
    ::lseek(fd_, target, SEEK_SET);
    return target - cur;
}

int FileInputStream::available() {
    ensureOpen(fd_);
    const off_t cur = ::lseek(fd_, 0, SEEK_CUR);
    struct stat st {};
    if (cur >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        const int64_t left = std::max<int64_t>(0, st.st_size - cur);
        return static_cast<int>(std::min<int64_t>(left, INT32_MAX));
    }
    // For anything but a regular file the kernel is asked how many bytes are waiting; if it cannot
    // tell, the answer is 0.
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : 0;
}

void FileInputStream::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// ---- FileOutputStream

FileOutputStream::FileOutputStream(const std::string& path, bool append)
    : fd_(openOrThrow(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC))), path_(path) {
    // The reserved capacity is the limit at which writes drain. Both writes drain before going
    // past it, so buf_ does not reallocate and the limit stays fixed.
    buf_.reserve(1 << 16);
}
FileOutputStream::FileOutputStream(const File& file, bool append) : FileOutputStream(file.getPath(), append) {}

FileOutputStream::~FileOutputStream() {
    // An exception leaving a destructor would end the program. Call close directly to learn
    // whether the last buffered bytes were written.
    try {
        close();
    } catch (...) {
    }
}

void FileOutputStream::write(int b) {
    ensureOpen(fd_);
    buf_.push_back(static_cast<uint8_t>(b));
    if (buf_.size() >= buf_.capacity()) drain();
}

void FileOutputStream::write(const uint8_t* b, int len) {
    ensureOpen(fd_);
    if (len <= 0) return;
    // With a capacity of 65536 and 60000 bytes held, a write of 10000 drains first and is then
    // buffered, while one of 70000 goes straight to the file. Draining first keeps the bytes in
    // order.
    if (buf_.size() + static_cast<size_t>(len) > buf_.capacity()) {
        drain();
        if (static_cast<size_t>(len) >= buf_.capacity()) {
            writeAll(fd_, b, static_cast<size_t>(len));
            return;
        }
    }
    buf_.insert(buf_.end(), b, b + len);
}

void FileOutputStream::drain() {
    if (buf_.empty()) return;
    try {
        writeAll(fd_, buf_.data(), buf_.size());
    } catch (...) {
        buf_.clear();  // what failed is not written again
        throw;
    }
    buf_.clear();
}

void FileOutputStream::flush() {
    ensureOpen(fd_);
    drain();
}

void FileOutputStream::close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    try {
        drain();
    } catch (...) {
        // Marked closed before the error goes on, so that the destructor's later close returns at
        // once and does not close a descriptor number that may since have been reused.
        fd_ = -1;
        ::close(fd);
        throw;
    }
    fd_ = -1;
    if (::close(fd) != 0) throw IOException(reason());
}

// ---- BufferedInputStream

BufferedInputStream::BufferedInputStream(InputStream& in, int size)
    : in_(in), buf_(static_cast<size_t>(size > 0 ? size : 8192)), initialSize_(size > 0 ? size : 8192) {}

// Runs only when every buffered byte has been read. Without a mark the buffer is reused from the
// start; with one, the bytes from markPos_ on must survive, so new bytes go in after them, once
// room has been made if the buffer is full.
bool BufferedInputStream::fill() {
    if (markPos_ < 0) {
        pos_ = count_ = 0;
    } else if (pos_ >= static_cast<int>(buf_.size())) {
        if (markPos_ > 0) {
            // Slides the marked bytes to the front: with markPos_ 6000 and pos_ 8192, 2192 bytes
            // are kept and the rest of the buffer is free.
            const int keep = pos_ - markPos_;
            std::memmove(buf_.data(), buf_.data() + markPos_, static_cast<size_t>(keep));
            pos_ = count_ = keep;
            markPos_ = 0;
        } else if (static_cast<int>(buf_.size()) >= markLimit_) {
            // The buffer is full from the mark on and already as large as the read limit, so the
            // mark is given up and a later reset throws.
            markPos_ = -1;
            pos_ = count_ = 0;
        } else {
            // Doubles up to the read limit: 8192 bytes with a limit of 20000 grow to 16384, then
            // to 20000.
            buf_.resize(std::min<size_t>(buf_.size() * 2, static_cast<size_t>(markLimit_)));
        }
    }
    const int r = in_.read(buf_.data() + pos_, static_cast<int>(buf_.size()) - pos_);
    if (r > 0) count_ = pos_ + r;
    return r > 0;
}

int BufferedInputStream::read() {
    if (pos_ >= count_ && !fill()) return -1;
    if (pos_ >= count_) return -1;
    return buf_[static_cast<size_t>(pos_++)];
}

int BufferedInputStream::read(uint8_t* b, int len) {
    if (len <= 0) return 0;
    int done = 0;
    while (done < len) {
        int avail = count_ - pos_;
        if (avail <= 0) {
            // Once something has been delivered, a source with nothing ready ends the read, so the
            // caller gets a short count instead of waiting for the full length.
            if (done > 0 && in_.available() <= 0) break;
            // A large request with no mark set bypasses the buffer and saves a copy. With a mark
            // set the bytes must pass through the buffer, or reset could not return them.
            if (markPos_ < 0 && len - done >= static_cast<int>(buf_.size())) {
                const int r = in_.read(b + done, len - done);
                if (r <= 0) break;
                done += r;
                continue;
            }
            if (!fill()) break;
            avail = count_ - pos_;
            if (avail <= 0) break;
        }
        const int n = std::min(avail, len - done);
        std::memcpy(b + done, buf_.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        done += n;
    }
    return done == 0 ? -1 : done;
}

int64_t BufferedInputStream::skip(int64_t n) {
    if (n <= 0) return 0;
    int64_t avail = count_ - pos_;
    if (avail <= 0) {
        // With no mark nothing needs keeping, so the source may skip by itself. With a mark the
        // buffer is filled, and the skip covers at most what it then holds, so the result can be
        // less than n.
        if (markPos_ < 0) return in_.skip(n);
        if (!fill()) return 0;
        avail = count_ - pos_;
    }
    const int64_t s = std::min(avail, n);
    pos_ += static_cast<int>(s);
    return s;
}

int BufferedInputStream::available() {
    // Added in 64 bits, since the buffered count and the source's estimate together could overflow
    // an int.
    const int64_t a = static_cast<int64_t>(count_ - pos_) + in_.available();
    return static_cast<int>(std::min<int64_t>(a, INT32_MAX));
}

void BufferedInputStream::mark(int readLimit) {
    // The limit matters only when fill needs room: a mark with a limit of 10 stays usable beyond
    // 10 bytes while the buffer has not run out.
    markLimit_ = readLimit;
    markPos_ = pos_;
}

void BufferedInputStream::reset() {
    if (markPos_ < 0) throw IOException("Resetting to invalid mark");
    pos_ = markPos_;
}

void BufferedInputStream::close() { in_.close(); }

// ---- ByteArrayInputStream

int ByteArrayInputStream::read() { return pos_ < data_.size() ? data_[pos_++] : -1; }

int ByteArrayInputStream::read(uint8_t* b, int len) {
    if (len <= 0) return 0;
    if (pos_ >= data_.size()) return -1;
    const size_t n = std::min(data_.size() - pos_, static_cast<size_t>(len));
    std::memcpy(b, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<int>(n);
}

int64_t ByteArrayInputStream::skip(int64_t n) {
    if (n <= 0) return 0;
    // pos_ never exceeds the data size, so the unsigned subtraction cannot wrap.
    const size_t s = std::min(data_.size() - pos_, static_cast<size_t>(n));
    pos_ += s;
    return static_cast<int64_t>(s);
}

// ---- RandomAccessFile

RandomAccessFile::RandomAccessFile(const std::string& path, const std::string& mode)
    : fd_(openOrThrow(path, mode == "r" ? O_RDONLY : (O_RDWR | O_CREAT))), path_(path) {
    // A constructor that throws runs no destructor for its object, so the descriptor has to be
    // closed here before the throw.
    if (mode != "r" && mode != "rw") {
        ::close(fd_);
        throw IllegalArgumentException("Illegal mode \"" + mode + "\" must be one of \"r\" or \"rw\"");
    }
}

RandomAccessFile::~RandomAccessFile() { close(); }

int RandomAccessFile::read() {
    uint8_t c;
    return read(&c, 1) == 1 ? c : -1;
}

int RandomAccessFile::read(uint8_t* b, int len) {
    ensureOpen(fd_);
    if (len <= 0) return 0;
    const ssize_t r = readSome(fd_, b, len);
    return r == 0 ? -1 : static_cast<int>(r);
}

void RandomAccessFile::write(const uint8_t* b, int len) {
    ensureOpen(fd_);
    if (len > 0) writeAll(fd_, b, static_cast<size_t>(len));
}

void RandomAccessFile::write(int b) {
    const uint8_t c = static_cast<uint8_t>(b);
    write(&c, 1);
}

// Moving past the end is allowed and leaves the length as it is until something is written there.
void RandomAccessFile::seek(int64_t pos) {
    ensureOpen(fd_);
    if (pos < 0) throw IOException("Negative seek offset");
    if (::lseek(fd_, pos, SEEK_SET) < 0) throw IOException(reason());
}

int64_t RandomAccessFile::getFilePointer() const {
    ensureOpen(fd_);
    return ::lseek(fd_, 0, SEEK_CUR);
}

int64_t RandomAccessFile::length() const {
    ensureOpen(fd_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw IOException(reason());
    return st.st_size;
}

void RandomAccessFile::setLength(int64_t len) {
    ensureOpen(fd_);
    if (::ftruncate(fd_, len) != 0) throw IOException(reason());
    // Truncating does not move the position. At position 100, setLength(40) moves it to 40, while
    // setLength(200) leaves it at 100.
    if (getFilePointer() > len) seek(len);
}

void RandomAccessFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace zarnv2
