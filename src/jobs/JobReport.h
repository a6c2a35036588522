#pragma once
// What an encode or decode job shows while it runs. The job calls these on
// its own thread, in the order the changes happen; an implementation decides
// where they go (a tab's widgets, the console).

#include <cstdint>
#include <exception>
#include <optional>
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

// The figures a job shows as it goes through its frames: before each frame
// the percentage of the frames done, and with it every 10 frames the
// real-time speed of the 10 before ("Real-time encoding speed: 21.40x"); at
// the end the average over the frames done ("Average encoding speed: ...").
class FrameProgress {
public:
    // The clock starts now. `what`: "encoding" or "decoding".
    FrameProgress(JobReport& report, const std::string& what, int frames);

    // Before frame i. A speed figure times the frames since the last one up
    // to `until`, by default the time of the call.
    void before(int i, std::optional<int64_t> until = std::nullopt);
    // The average once `done` frames are done.
    void end(int done);

private:
    JobReport& report_;
    std::string realTime_, average_;
    int frames_;
    int64_t start_;
    int64_t last_;  // the time of the last speed figure
};

}  // namespace zarnv2
