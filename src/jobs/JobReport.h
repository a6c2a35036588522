#pragma once
// What an encode or decode job shows while it runs. The job calls these on
// its own thread, in the order the changes happen; an implementation decides
// where they go (a tab's widgets, the console).

#include <cstdint>
#include <exception>
#include <string>

namespace zarnv2 {

class JobReport {
public:
    virtual ~JobReport() = default;
    // Percentage of the frames done, before each frame.
    virtual void progress(int percent) = 0;
    // A speed text ("Real-time decoding speed: 21.40x", "Average ...").
    virtual void speed(const std::string& text) = 0;
    // A failure that ended the work; returns once it has been shown.
    virtual void failed(std::exception_ptr error) = 0;
    // The job has ended, whichever way: give the idle state back.
    virtual void finished() = 0;
};

// The speed figure of the jobs: the audio time of `frames` frames over the
// elapsed wall-clock time, 1 / ((((e * 44100) / 944) / frames) / 1000) in
// double precision in that order (infinite for 0 ms, NaN for 0 frames in 0 ms).
double jobSpeed(int64_t elapsedMillis, double frames);
// label + the figure cut two digits behind the point + "x".
std::string speedText(const std::string& label, double speed);

}  // namespace zarnv2
