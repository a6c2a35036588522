/*
 * Plays 16-bit stereo sound through a PortAudio stream that write() fills with blocking calls.
 * open() must come before start() or write(), and write() starts a line that is not running, so
 * playing goes on after a flush() or drain(). running_ and queued_ follow the stream's state and
 * are changed once the PortAudio call has succeeded, except in close(), which clears them first.
 * libraryLock covers the library-wide calls (initialise, open, close, terminate); a blocking write
 * does not hold it.
 */
#include "platform/PortAudioOutputLine.h"

#include "platform/Throwable.h"

#include <portaudio.h>

#include <mutex>
#include <string>

namespace zarnv2 {

namespace {

constexpr int CHANNELS = 2;
constexpr double RATE = 44100.0;
// Two channels of two bytes each.
constexpr int FRAME_BYTES = 4;

// PortAudio counts its initialisations itself, but the calls must not race.
std::mutex libraryLock;

std::string text(PaError e) { return Pa_GetErrorText(e); }

void check(PaError e, const char* what) {
    // An underflow means a gap in the sound before this write, not that the write failed, so it is
    // let through.
    if (e < 0 && e != paOutputUnderflowed) throw IOException(std::string(what) + ": " + text(e));
}

}  // namespace

PortAudioOutputLine::PortAudioOutputLine() {
    std::lock_guard<std::mutex> lock(libraryLock);
    const PaError e = Pa_Initialize();
    // When this throws, the destructor does not run, so Pa_Terminate is called only for an
    // initialisation that succeeded.
    if (e != paNoError) throw LineUnavailableException("No sound system: " + text(e));
}

PortAudioOutputLine::~PortAudioOutputLine() {
    try {
        // Done before the lock below is taken: close() locks the same mutex, which is not
        // recursive.
        close();
    } catch (...) {  // a destructor reports nothing
    }
    std::lock_guard<std::mutex> lock(libraryLock);
    Pa_Terminate();
}

void PortAudioOutputLine::open() {
    if (stream_ != nullptr) return;
    PaStream* s = nullptr;
    PaError e;
    {
        std::lock_guard<std::mutex> lock(libraryLock);
        if (Pa_GetDefaultOutputDevice() == paNoDevice) throw LineUnavailableException("No sound output device");
        // No input channels, and a null callback, which selects the blocking read and write calls.
        e = Pa_OpenDefaultStream(&s, 0, CHANNELS, paInt16, RATE, paFramesPerBufferUnspecified, nullptr, nullptr);
    }
    if (e != paNoError) throw LineUnavailableException("Line for 16-bit stereo PCM at 44100 Hz unavailable: " + text(e));
    // Set only on success, so a failed open leaves the line closed and open() can be tried again.
    stream_ = s;
}

void PortAudioOutputLine::start() {
    if (stream_ == nullptr) throw IllegalStateException("Line not open");
    if (running_) return;
    check(Pa_StartStream(stream_), "Line start");
    running_ = true;
}

int PortAudioOutputLine::write(const uint8_t* b, int off, int len) {
    if (stream_ == nullptr) throw IllegalStateException("Line not open");
    if (len % FRAME_BYTES != 0) throw IllegalArgumentException("Not a whole number of sample frames: " + std::to_string(len));
    if (len <= 0) return 0;
    if (!running_) start();  // stopped by a flush or a drain
    // PortAudio counts in frames, while off and len are in bytes: 4096 bytes are 1024 frames.
    check(Pa_WriteStream(stream_, b + off, static_cast<unsigned long>(len / FRAME_BYTES)), "Line write");
    queued_ = true;
    return len;
}

void PortAudioOutputLine::flush() {
    // With nothing written since the last flush or drain, a started line is left running.
    if (stream_ == nullptr || !queued_) return;
    if (running_) {
        // Abort drops the sound still waiting, where the stop in drain() plays it out.
        check(Pa_AbortStream(stream_), "Line flush");
        running_ = false;  // the next write starts it again
    }
    queued_ = false;
}

void PortAudioOutputLine::drain() {
    if (stream_ == nullptr) return;
    if (running_) {
        check(Pa_StopStream(stream_), "Line drain");  // returns once the queue has played
        running_ = false;
    }
    queued_ = false;
}

void PortAudioOutputLine::close() {
    if (stream_ == nullptr) return;
    PaStream* s = stream_;
    // Cleared before the calls that may fail, so a second close() does nothing even if this one
    // throws.
    stream_ = nullptr;
    running_ = false;
    queued_ = false;
    if (!Pa_IsStreamStopped(s)) Pa_AbortStream(s);
    std::lock_guard<std::mutex> lock(libraryLock);
    check(Pa_CloseStream(s), "Line close");
}

}  // namespace zarnv2
