#include "codec/ZarnV2Format.h"

#include "codec/Pelmar.h"

#include "platform/NumberText.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <limits>

namespace zarnv2 {

int ZarnV2Format::frameCount(int64_t samples) {
    // In 64 bits, then into the int range: a count near its top must not wrap on the + 1.
    const int64_t frames = toLong(static_cast<double>(samples) / static_cast<double>(newSamplesPerFrame)) + 1;
    return static_cast<int>(std::clamp<int64_t>(frames, 1, std::numeric_limits<int32_t>::max()));
}

std::string ZarnV2Format::getStringTime(const File*, int frames) {
    return Pelmar::getStringTime(static_cast<int64_t>(frames) * newSamplesPerFrame);
}

std::string ZarnV2Format::cast(double d) {
    const std::string t = toDecimalText(d);
    const size_t i = t.find('.');
    if (i == std::string::npos) return t.substr(0, 2);
    if (t.size() < i + 3) return t;
    return t.substr(0, i + 3);
}

}  // namespace zarnv2
