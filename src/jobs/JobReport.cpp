#include "jobs/JobReport.h"

#include "codec/ZarnV2Format.h"

namespace zarnv2 {

double jobSpeed(int64_t elapsedMillis, double frames) {
    const double e = static_cast<double>(elapsedMillis);
    return 1 / ((((e * ZarnV2Format::sampleRate) / ZarnV2Format::newSamplesPerFrame) / frames) / 1000);
}

std::string speedText(const std::string& label, double speed) { return label + ZarnV2Format::cast(speed) + "x"; }

}  // namespace zarnv2
