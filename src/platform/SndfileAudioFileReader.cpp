/*
 * Reads sound files through libsndfile and hands out their data bytes as stored, without decoding.
 * libsndfile does its input through callbacks onto a Source, either a file or a stream's bytes
 * held in memory. SndfileDataStream opens that source, refuses compressed data and serves the raw
 * bytes block by block. The public methods either describe such a stream or wrap it in an
 * AudioInputStream; a refusal is an exception, not an empty optional. Exceptions raised inside a
 * callback are stored in the Source and must be thrown again after each libsndfile call that may
 * read.
 */
#include "platform/SndfileAudioFileReader.h"

#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"
#include "platform/Throwable.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

namespace zarnv2 {

namespace {

// Where a seek goes; -1 (a place no seek reaches) when the sum does not fit.
// The offsets come from the file's own header (64-bit sizes in RF64 files)
// and may be anything.
int64_t target(int64_t base, int64_t offset) {
    int64_t to = 0;
    // A negative sum is returned as it is, so callers test for below zero, which covers both
    // cases.
    return __builtin_add_overflow(base, offset, &to) ? -1 : to;
}

// Where libsndfile reads from: a file, or the bytes of a stream held in memory.
class Source {
public:
    // Sources are deleted through a pointer to this base.
    virtual ~Source() = default;
    virtual int64_t length() = 0;
    virtual int64_t seek(int64_t offset, int whence) = 0;
    virtual int64_t read(void* ptr, int64_t count) = 0;
    virtual int64_t tell() = 0;

    // An exception of the source cannot cross libsndfile: it is kept here and
    // thrown again once libsndfile has returned.
    std::exception_ptr failure;
    void rethrow() {
        // The exchange empties failure, so one exception is thrown once and does not show up again
        // after a later call.
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    }
};

class FileSource : public Source {
public:
    explicit FileSource(const File& file) : raf_(file.getPath(), "r") {}
    int64_t length() override { return raf_.length(); }
    // A place before the start, or past what the file system's offsets reach,
    // is answered with -1 as by the memory source: libsndfile then decides,
    // and a file reads as its bytes would from a stream.
    int64_t seek(int64_t offset, int whence) override {
        // An offset counts from the current place, the end or, for any other whence, the start.
        const int64_t base = whence == SEEK_CUR ? raf_.getFilePointer() : whence == SEEK_END ? raf_.length() : 0;
        const int64_t to = target(base, offset);
        if (to < 0) return -1;
        try {
            raf_.seek(to);
        } catch (const IOException&) {
            return -1;
        }
        return raf_.getFilePointer();
    }
    int64_t read(void* ptr, int64_t count) override {
        auto* p = static_cast<uint8_t*>(ptr);
        int64_t done = 0;
        // Loops because one read may bring fewer bytes than asked for, and a short count would
        // look like the end of the file. Each call is capped at 1 MiB, as the length is passed as
        // an int.
        while (done < count) {
            const int r = raf_.read(p + done, static_cast<int>(std::min<int64_t>(count - done, 1 << 20)));
            if (r <= 0) break;
            done += r;
        }
        return done;
    }
    int64_t tell() override { return raf_.getFilePointer(); }

private:
    RandomAccessFile raf_;
};

class MemorySource : public Source {
public:
    explicit MemorySource(std::vector<uint8_t> data) : data_(std::move(data)) {}
    int64_t length() override { return static_cast<int64_t>(data_.size()); }
    int64_t seek(int64_t offset, int whence) override {
        const int64_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? length() : 0;
        const int64_t to = target(base, offset);
        if (to < 0) return -1;
        // A place past the end is accepted; read() then finds nothing there.
        pos_ = to;
        return pos_;
    }
    int64_t read(void* ptr, int64_t count) override {
        // With 100 bytes held, a read of 32 at 90 gives 10, and one at 150 gives 0 because the
        // negative remainder is raised to zero. count must not be negative, as clamp needs ordered
        // bounds.
        const int64_t n = std::clamp<int64_t>(length() - pos_, 0, count);
        if (n > 0) std::memcpy(ptr, data_.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    int64_t tell() override { return pos_; }

private:
    std::vector<uint8_t> data_;
    int64_t pos_ = 0;
};

template <typename F>
auto guarded(void* user, F f, decltype(f()) onFailure) {
    // Runs a callback's work and turns an exception into the given failure value, since the caller
    // is C code that cannot be unwound through.
    auto* s = static_cast<Source*>(user);
    try {
        return f();
    } catch (...) {
        // The first exception is the cause; later ones, raised while libsndfile carries on, do not
        // replace it.
        if (!s->failure) s->failure = std::current_exception();
        return onFailure;
    }
}

sf_count_t vioLength(void* u) {
    return guarded(
        u, [u] { return static_cast<sf_count_t>(static_cast<Source*>(u)->length()); }, sf_count_t{-1});
}
sf_count_t vioSeek(sf_count_t offset, int whence, void* u) {
    return guarded(
        u, [=] { return static_cast<sf_count_t>(static_cast<Source*>(u)->seek(offset, whence)); }, sf_count_t{-1});
}
sf_count_t vioRead(void* ptr, sf_count_t count, void* u) {
    return guarded(
        u, [=] { return static_cast<sf_count_t>(static_cast<Source*>(u)->read(ptr, count)); }, sf_count_t{0});
}
// Sources are opened for reading only; this fills the table's slot and reports nothing written.
sf_count_t vioWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t vioTell(void* u) {
    return guarded(
        u, [u] { return static_cast<sf_count_t>(static_cast<Source*>(u)->tell()); }, sf_count_t{-1});
}

// The order is fixed by the library's struct: length, seek, read, write, tell.
SF_VIRTUAL_IO virtualIO{vioLength, vioSeek, vioRead, vioWrite, vioTell};

// Bytes per sample of the encodings whose data bytes mean something as stored;
// 0 for compressed ones (ADPCM, GSM, ...), which this reader refuses, as it does
// the containers that always compress (FLAC, Ogg, MPEG).
int bytesPerSample(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

AudioFormat::Encoding encodingOf(int subtype) {
    // The default covers the signed PCM widths; compressed subtypes have been refused by the
    // SndfileDataStream constructor before this is asked.
    switch (subtype) {
        case SF_FORMAT_PCM_U8: return AudioFormat::Encoding::PCM_UNSIGNED;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE: return AudioFormat::Encoding::PCM_FLOAT;
        case SF_FORMAT_ULAW: return AudioFormat::Encoding::ULAW;
        case SF_FORMAT_ALAW: return AudioFormat::Encoding::ALAW;
        default: return AudioFormat::Encoding::PCM_SIGNED;
    }
}

AudioFileFormat::Type typeOf(int major) {
    switch (major) {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        // The extended and the 64-bit variants are reported as plain WAVE.
        case SF_FORMAT_RF64: return AudioFileFormat::Type::WAVE;
        case SF_FORMAT_AIFF: return AudioFileFormat::Type::AIFF;
        case SF_FORMAT_AU: return AudioFileFormat::Type::AU;
        default: {
            // Other containers are named by libsndfile itself. The zeroed struct leaves the name
            // null when the lookup fails, which gives "unknown".
            SF_FORMAT_INFO info{};
            info.format = major;
            sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info);
            return AudioFileFormat::Type(info.name ? info.name : "unknown", info.extension ? info.extension : "");
        }
    }
}

int clampToInt(int64_t v) {
    // A value too large for int becomes NOT_SPECIFIED rather than the largest int, which would
    // pass for a real length.
    return v > std::numeric_limits<int>::max() ? AudioSystem::NOT_SPECIFIED : static_cast<int>(v);
}

// An open sound file: its format and, through read, its data bytes as stored.
class SndfileDataStream : public InputStream {
public:
    explicit SndfileDataStream(std::unique_ptr<Source> source) : source_(std::move(source)) {
        // The source's address goes along as the callbacks' user pointer, so source_ must outlive
        // the open handle.
        sndfile_ = sf_open_virtual(&virtualIO, SFM_READ, &info_, source_.get());
        try {
            // libsndfile may hand out an open file although a read or seek of
            // its own failed on the way.
            source_->rethrow();
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the handle has to be
            // closed here.
            close();
            throw;
        }
        if (!sndfile_) {
            // Without a handle, sf_strerror tells why the last open failed.
            throw UnsupportedAudioFileException(std::string("File of unsupported format: ") + sf_strerror(nullptr));
        }
        const int major = info_.format & SF_FORMAT_TYPEMASK;
        // The subtype alone does not give these away: a FLAC file reports a PCM subtype such as
        // 16-bit although its stored bytes are compressed.
        const bool compressedContainer = major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG;
        bytesPerSample_ = compressedContainer ? 0 : bytesPerSample(info_.format & SF_FORMAT_SUBMASK);
        if (bytesPerSample_ == 0 || info_.channels <= 0) {
            close();
            throw UnsupportedAudioFileException("File of unsupported format: compressed or empty sound data");
        }
        // Bytes per frame, one sample for each channel: 16-bit stereo has 2 * 2 = 4, so 1000
        // frames leave 4000 bytes to read.
        blockBytes_ = bytesPerSample_ * info_.channels;
        left_ = std::max<int64_t>(0, info_.frames) * blockBytes_;
    }
    // Closes the handle before the members go, while source_ is still there for the callbacks.
    ~SndfileDataStream() override { close(); }
    SndfileDataStream(const SndfileDataStream&) = delete;
    SndfileDataStream& operator=(const SndfileDataStream&) = delete;

    AudioFormat format() const {
        const int subtype = info_.format & SF_FORMAT_SUBMASK;
        // libsndfile tells whether the stored bytes differ from this machine's order.
        const bool swapped = sndfile_ && sf_command(sndfile_, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
        // Swapped on a little-endian machine means big-endian data, and so does not swapped on a
        // big-endian one. Single-byte samples have no order and report false.
        const bool bigEndian = bytesPerSample_ > 1 && (swapped != (std::endian::native == std::endian::big));
        const auto rate = static_cast<float>(info_.samplerate);
        // The frame rate equals the sample rate, because a frame holds one sample per channel.
        return AudioFormat(encodingOf(subtype), rate, 8 * bytesPerSample_, info_.channels, blockBytes_, rate,
                           bigEndian);
    }
    AudioFileFormat::Type type() const { return typeOf(info_.format & SF_FORMAT_TYPEMASK); }
    int64_t frames() const { return std::max<int64_t>(0, info_.frames); }
    int64_t sourceLength() { return source_->length(); }

    int read() override {
        uint8_t c;
        // A byte comes back as 0 to 255, which keeps 0xFF apart from the -1 for the end.
        return read(&c, 1) == 1 ? c : -1;
    }

    int read(uint8_t* b, int len) override {
        if (len <= 0) return 0;
        // Loads a new block only when the last one is used up, so a call may return fewer bytes
        // than asked for; -1 comes only when no block can be had.
        if (pos_ >= buf_.size() && !refill()) return -1;
        const size_t n = std::min(buf_.size() - pos_, static_cast<size_t>(len));
        std::memcpy(b, buf_.data() + pos_, n);
        pos_ += n;
        return static_cast<int>(n);
    }
    using InputStream::read;

    int available() override {
        // What the header promises beyond the buffer plus what is buffered; a file cut short holds
        // less.
        const int64_t a = left_ + static_cast<int64_t>(buf_.size() - pos_);
        return static_cast<int>(std::min<int64_t>(a, std::numeric_limits<int>::max()));
    }

    void close() override {
        // May run more than once: the constructor, a caller and the destructor all use it.
        // Dropping the buffer and left_ makes later reads report the end.
        if (sndfile_) {
            sf_close(sndfile_);
            sndfile_ = nullptr;
        }
        left_ = 0;
        buf_.clear();
        pos_ = 0;
    }

private:
    // libsndfile reads raw data only in whole sample frames.
    bool refill() {
        if (!sndfile_ || left_ <= 0) return false;
        // Rounded down to whole frames: 24-bit stereo has 6 bytes a frame, so a block is 10922 * 6
        // = 65532 bytes.
        const int64_t chunk = std::min<int64_t>(left_, (kChunk / blockBytes_) * blockBytes_);
        buf_.resize(static_cast<size_t>(chunk));
        const sf_count_t got = sf_read_raw(sndfile_, buf_.data(), chunk);
        // Checked before libsndfile's own error, so that the caller gets the exception of the
        // source that caused it.
        source_->rethrow();
        if (got <= 0 && sf_error(sndfile_) != SF_ERR_NO_ERROR) throw IOException(sf_strerror(sndfile_));
        buf_.resize(static_cast<size_t>(std::max<sf_count_t>(0, got)));
        pos_ = 0;
        // A short block means the data ends before the header said, so nothing more is asked for.
        left_ = got < chunk ? 0 : left_ - chunk;
        return !buf_.empty();
    }

    static constexpr int64_t kChunk = 1 << 16;
    std::unique_ptr<Source> source_;
    // Zeroed because libsndfile expects the format field to be 0 when opening for reading.
    SF_INFO info_{};
    SNDFILE* sndfile_ = nullptr;
    int bytesPerSample_ = 0;
    int blockBytes_ = 1;
    int64_t left_ = 0;
    std::vector<uint8_t> buf_;
    // Next unread byte of buf_; the bytes before it have been handed out.
    size_t pos_ = 0;
};

std::vector<uint8_t> readAll(InputStream& in) {
    std::vector<uint8_t> data;
    uint8_t buf[1 << 16];
    for (;;) {
        const int r = in.read(buf, static_cast<int>(sizeof buf));
        // Only a negative count ends the loop; a read of 0 bytes is tried again.
        if (r < 0) break;
        data.insert(data.end(), buf, buf + r);
    }
    return data;
}

AudioFileFormat describe(SndfileDataStream& s, int64_t byteLength) {
    return AudioFileFormat(s.type(), clampToInt(byteLength), s.format(), clampToInt(s.frames()));
}

std::shared_ptr<AudioInputStream> streamOver(std::unique_ptr<Source> source) {
    // Shared, as the AudioInputStream takes over the data stream, and with it the source and the
    // open handle.
    auto data = std::make_shared<SndfileDataStream>(std::move(source));
    AudioFormat format = data->format();
    const int64_t frames = data->frames();
    return std::make_shared<AudioInputStream>(std::move(data), std::move(format), frames);
}

// A stream that is refused is left where it was, when it can be reset.
template <typename F>
auto withMark(InputStream& stream, F f) {
    // The largest limit, since readAll() goes to the end of the stream before the format is known.
    if (stream.markSupported()) stream.mark(std::numeric_limits<int>::max());
    try {
        return f();
    } catch (const UnsupportedAudioFileException&) {
        // Only a refused format rewinds; other exceptions pass with the stream where it stopped.
        if (stream.markSupported()) stream.reset();
        throw;
    }
}

}  // namespace

std::optional<AudioFileFormat> SndfileAudioFileReader::getAudioFileFormat(InputStream& stream) {
    return withMark(stream, [&stream] {
        std::vector<uint8_t> bytes = readAll(stream);
        // Taken before the vector is moved into the source.
        const auto length = static_cast<int64_t>(bytes.size());
        SndfileDataStream s(std::make_unique<MemorySource>(std::move(bytes)));
        // Rewinds on success too, so that the caller can still read the sound it asked about. The
        // mark was set by withMark().
        if (stream.markSupported()) stream.reset();
        return std::optional<AudioFileFormat>(describe(s, length));
    });
}

std::optional<AudioFileFormat> SndfileAudioFileReader::getAudioFileFormat(const File& file) {
    // The file is open only for this call; the local stream closes it on return.
    SndfileDataStream s(std::make_unique<FileSource>(file));
    return describe(s, s.sourceLength());
}

std::optional<AudioFileFormat> SndfileAudioFileReader::getAudioFileFormat(const URL& url) {
    return getAudioFileFormat(url.toFile());
}

std::shared_ptr<AudioInputStream> SndfileAudioFileReader::getAudioInputStream(std::shared_ptr<InputStream> stream) {
    // Checked first because withMark() is given the dereferenced stream.
    if (!stream) throw NullPointerException("stream is null");
    // The result plays from the bytes in memory, so the given stream has been read to its end and
    // is not rewound on success.
    return withMark(*stream, [&stream] { return streamOver(std::make_unique<MemorySource>(readAll(*stream))); });
}

std::shared_ptr<AudioInputStream> SndfileAudioFileReader::getAudioInputStream(const File& file) {
    // Unlike the stream variant this reads from the file as it goes, so the file stays open as
    // long as the data stream does.
    return streamOver(std::make_unique<FileSource>(file));
}

std::shared_ptr<AudioInputStream> SndfileAudioFileReader::getAudioInputStream(const URL& url) {
    return getAudioInputStream(url.toFile());
}

}  // namespace zarnv2
