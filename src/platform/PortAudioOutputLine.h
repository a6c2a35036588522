#pragma once
// The sound output line over PortAudio's blocking API: the default output
// device, 16-bit stereo at 44100 Hz. A line that cannot be had is a
// LineUnavailableException.

#include "platform/AudioOutputLine.h"

namespace zarnv2 {

class PortAudioOutputLine : public AudioOutputLine {
public:
    PortAudioOutputLine();  // takes a share of the PortAudio library
    ~PortAudioOutputLine() override;
    PortAudioOutputLine(const PortAudioOutputLine&) = delete;
    PortAudioOutputLine& operator=(const PortAudioOutputLine&) = delete;

    void open() override;
    void start() override;
    int write(const uint8_t* b, int off, int len) override;
    void flush() override;
    void drain() override;
    void close() override;

private:
    void* stream_ = nullptr;  // PaStream
    bool running_ = false;    // started and not stopped since
    bool queued_ = false;     // written to since the last flush or drain
};

}  // namespace zarnv2
