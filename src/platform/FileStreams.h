/*
 * Gives the stream interfaces their file and memory backings, and adds a random-access file that
 * is not itself a stream. The file classes each own one descriptor, from construction until close
 * or destruction. BufferedInputStream only borrows the stream it wraps. The classes take no locks,
 * so threads that share an object must order their calls themselves.
 */
#pragma once
// Streams over files, byte arrays and a buffer with mark/reset.

#include "platform/Streams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarnv2 {

class File;

class FileInputStream : public InputStream {
public:
    explicit FileInputStream(const std::string& path);  // FileNotFoundException when it cannot be opened
    explicit FileInputStream(const File& file);
    ~FileInputStream() override;
    // A copy would hold the same descriptor, and the two destructors would both close it.
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;
    int read() override;
    int read(uint8_t* b, int len) override;
    using InputStream::read;
    int64_t skip(int64_t n) override;
    int available() override;
    void close() override;

private:
    int fd_ = -1;
    std::string path_;
};

// Writes are buffered; flush and close hand them to the file.
class FileOutputStream : public OutputStream {
public:
    explicit FileOutputStream(const std::string& path, bool append = false);
    explicit FileOutputStream(const File& file, bool append = false);
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;
    void write(int b) override;
    void write(const uint8_t* b, int len) override;
    using OutputStream::write;
    void flush() override;
    void close() override;

private:
    // Writes out buf_ and leaves it empty even on failure. Callers make sure that the descriptor
    // is open first.
    void drain();
    int fd_ = -1;
    std::string path_;
    std::vector<uint8_t> buf_;
};

// The wrapped stream must outlive this object. Reading it directly in between loses the order,
// because bytes already buffered come out later; close closes it as well.
class BufferedInputStream : public InputStream {
public:
    explicit BufferedInputStream(InputStream& in, int size = 8192);
    int read() override;
    int read(uint8_t* b, int len) override;
    using InputStream::read;
    int64_t skip(int64_t n) override;
    int available() override;
    bool markSupported() const override { return true; }
    void mark(int readLimit) override;
    void reset() override;
    void close() override;

private:
    // Call only when no buffered byte is left unread. True means that at least one new byte is
    // ready at pos_.
    bool fill();
    InputStream& in_;
    std::vector<uint8_t> buf_;
    // 0 <= pos_ <= count_ <= buf_.size() holds between calls, and the unread bytes are those from
    // pos_ up to count_. markPos_ is -1 without a mark and otherwise not above pos_.
    int pos_ = 0, count_ = 0, markPos_ = -1, markLimit_ = 0;
    int initialSize_;
};

class ByteArrayInputStream : public InputStream {
public:
    explicit ByteArrayInputStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
    int read() override;
    int read(uint8_t* b, int len) override;
    using InputStream::read;
    int64_t skip(int64_t n) override;
    int available() override { return static_cast<int>(data_.size() - pos_); }
    bool markSupported() const override { return true; }
    void mark(int) override { mark_ = pos_; }
    void reset() override { pos_ = mark_; }

private:
    std::vector<uint8_t> data_;
    // mark_ starts at 0, so a reset without an earlier mark goes back to the first byte.
    size_t pos_ = 0, mark_ = 0;
};

class ByteArrayOutputStream : public OutputStream {
public:
    void write(int b) override { data_.push_back(static_cast<uint8_t>(b)); }
    void write(const uint8_t* b, int len) override { data_.insert(data_.end(), b, b + len); }
    using OutputStream::write;
    // This is the live buffer, not a snapshot: later writes and reset change it, so copy whatever
    // has to last.
    const std::vector<uint8_t>& toByteArray() const { return data_; }
    size_t size() const { return data_.size(); }
    void reset() { data_.clear(); }

private:
    std::vector<uint8_t> data_;
};

// Reads, writes and seek share one file position. Writes go straight to the descriptor, so there
// is nothing to flush.
class RandomAccessFile {
public:
    // mode "r" or "rw" ("rw" creates the file when absent).
    RandomAccessFile(const std::string& path, const std::string& mode);
    ~RandomAccessFile();
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    int read();
    int read(uint8_t* b, int len);
    void write(const uint8_t* b, int len);
    void write(int b);
    void seek(int64_t pos);
    int64_t getFilePointer() const;
    int64_t length() const;
    void setLength(int64_t len);
    void close();

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace zarnv2
