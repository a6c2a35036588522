/*
 * Turns wall-clock times and frame counts into the speed texts and percentages a job shows. The
 * constructor starts the clock, before() runs ahead of each frame, and end() measures from that
 * same start.
 */
#include "jobs/JobReport.h"

#include "codec/ZarnV2Format.h"
#include "platform/Numbers.h"
#include "platform/Thread.h"

namespace zarnv2 {

// 10 frames in 10 ms hold about 214.06 ms of audio, so the result is about 21.406, shown as
// "21.40x".
double jobSpeed(int64_t elapsedMillis, double frames) {
    const double e = static_cast<double>(elapsedMillis);
    return 1 / ((((e * ZarnV2Format::sampleRate) / ZarnV2Format::newSamplesPerFrame) / frames) / 1000);
}

std::string speedText(const std::string& label, double speed) { return label + ZarnV2Format::cast(speed) + "x"; }

FrameProgress::FrameProgress(JobReport& report, const std::string& what, int frames)
    : report_(report),
      realTime_("Real-time " + what + " speed: "),
      average_("Average " + what + " speed: "),
      frames_(frames),
      start_(Thread::currentTimeMillis()),
      last_(Thread::currentTimeMillis()) {}

void FrameProgress::before(int i, std::optional<int64_t> until) {
    if (i % 10 == 0) {
        const int64_t elapsed = until.value_or(Thread::currentTimeMillis()) - last_;
        // The clock is read again here, so time between `until` and this call counts in neither
        // figure.
        last_ = Thread::currentTimeMillis();
        report_.speed(speedText(realTime_, jobSpeed(elapsed, 10)));
    }
    report_.progress(toInt(100.0 * i / frames_));
}

void FrameProgress::end(int done) {
    report_.speed(speedText(average_, jobSpeed(Thread::currentTimeMillis() - start_, done)));
}

}  // namespace zarnv2
