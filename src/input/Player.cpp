#include "input/Player.h"

#include "input/MP3LibraryException.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <mutex>
#include <string>

namespace zarnv2 {

static_assert(sizeof(long) == sizeof(off_t) && sizeof(long) == sizeof(mpg123_ssize_t),
              "the reader callbacks assume an LP64 platform");

namespace {

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        const int rc = mpg123_init();
        if (rc != MPG123_OK) throw MP3LibraryException(std::string(mpg123_plain_strerror(rc)));
    });
}

void check(mpg123_handle* h, int rc) {
    if (rc != MPG123_OK) throw MP3LibraryException(std::string(h ? mpg123_strerror(h) : mpg123_plain_strerror(rc)));
}

}  // namespace

Player::Player(InputStream& stream, AudioDevice& device) : stream_(stream), device_(device) {
    initLibrary();
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) throw MP3LibraryException(std::string(mpg123_plain_strerror(err)));
    try {
        check(handle_, mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0));
        check(handle_, mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS | MPG123_AUTO_RESAMPLE, 0));
        // Signed 16-bit at every rate the library knows, mono or stereo as stored.
        check(handle_, mpg123_format_none(handle_));
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i) {
            check(handle_, mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16));
        }
        // Junk or padding after the last frame is searched through to the end
        // of the input, which then ends the stream (see decodeFrame).
        check(handle_, mpg123_param(handle_, MPG123_RESYNC_LIMIT, -1, 0));
        check(handle_, mpg123_replace_reader_handle(handle_, &Player::readCallback, &Player::seekCallback, nullptr));
        check(handle_, mpg123_open_handle(handle_, this));
    } catch (...) {
        mpg123_delete(handle_);
        throw;
    }
    device_.open(decoder_);
}

Player::~Player() { mpg123_delete(handle_); }

long Player::readCallback(void* self, void* buf, size_t count) {
    auto* p = static_cast<Player*>(self);
    try {
        const int r = p->stream_.read(static_cast<uint8_t*>(buf), static_cast<int>(std::min<size_t>(count, INT_MAX)));
        if (r < 0) p->inputEnded_ = true;
        return r < 0 ? 0 : r;
    } catch (...) {
        p->inputFailure_ = std::current_exception();
        return -1;
    }
}

// The input is read straight through: it cannot seek.
long Player::seekCallback(void*, long, int) { return -1; }

bool Player::play(int frames) {
    bool more = !complete_;
    while (frames-- > 0 && more) more = decodeFrame();
    if (!more && !complete_) finish();
    return more;
}

bool Player::decodeFrame() {
    for (;;) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int rc = mpg123_decode_frame(handle_, &num, &audio, &bytes);
        if (inputFailure_) std::rethrow_exception(std::exchange(inputFailure_, nullptr));
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            check(handle_, mpg123_getformat(handle_, &rate, &channels, &encoding));
            if (decoder_.frequency_ == 0) holdFormat(static_cast<int>(rate), channels);
        } else if (rc == MPG123_DONE || (rc != MPG123_OK && endedInLastFrame())) {
            return false;
        } else if (rc != MPG123_OK) {
            check(handle_, rc);
        }
        // A call that gave no samples (the format notice) goes on to the next frame.
        if (bytes > 0) {
            decodedAny_ = true;
            const size_t n = bytes / sizeof(int16_t);
            samples_.resize(n);
            std::memcpy(samples_.data(), audio, n * sizeof(int16_t));
            device_.write(samples_, 0, static_cast<int>(n));
            return true;
        }
    }
}

// The whole stream comes out in the first frame's format: a later frame of
// another channel count is mixed down or doubled, one of another rate
// resampled, so that readers can take the bytes as the first format's.
void Player::holdFormat(int rate, int channels) {
    decoder_.frequency_ = rate;
    decoder_.channels_ = channels;
    check(handle_, mpg123_param(handle_, MPG123_ADD_FLAGS,
                                (channels == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO) | MPG123_AUTO_RESAMPLE, 0));
    check(handle_, mpg123_format_none(handle_));
    check(handle_, mpg123_format(handle_, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16));
}

// A last frame cut short, or junk after the last frame, makes the library
// fail on a read or a resync once it has read the whole input: after the
// frames decoded so far, that is the end of the stream. The same failures
// before the input's end, or before any frame, are failures.
bool Player::endedInLastFrame() const {
    if (!inputEnded_ || !decodedAny_) return false;
    const int code = mpg123_errcode(handle_);
    return code == MPG123_ERR_READER || code == MPG123_RESYNC_FAIL;
}

void Player::finish() {
    complete_ = true;
    device_.flush();
    device_.close();
    lastPosition_ = device_.getPosition();
    stream_.close();
}

}  // namespace zarnv2
