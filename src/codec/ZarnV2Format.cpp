#include "codec/ZarnV2Format.h"

#include "platform/NumberText.h"
#include "platform/Numbers.h"

namespace zarnv2 {

int ZarnV2Format::nbBitsPerFrame(int bitrate) {
    const float a = static_cast<float>(tailleBloc - tailleTransition);
    const float k = static_cast<float>(static_cast<double>(static_cast<float>(bitrate)) * 1024.0);
    const float p = a * k;
    const float q = static_cast<float>(static_cast<double>(p) / 44100.0);
    return toInt(q);
}

int ZarnV2Format::nbOctets(int bitrate) {
    const int b = nbBitsPerFrame(bitrate);
    const double d = b / 8.0;
    const int r = toInt(d);
    return r != d ? r + 1 : r;
}

int ZarnV2Format::frameCount(int64_t samples) {
    return toInt(static_cast<double>(samples) / static_cast<double>(newSamplesPerFrame)) + 1;
}

namespace {
std::string twoDigits(int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

std::string ZarnV2Format::getStringTime(const File*, int frames) {
    const int64_t samples = static_cast<int64_t>(frames) * newSamplesPerFrame;
    const int64_t minutes = samples / 2646000;
    const int64_t rest = samples - minutes * 2646000;
    const int64_t seconds = rest / 44100;
    const int64_t rest2 = rest - seconds * 44100;
    const int64_t units = rest2 / 588;
    return std::to_string(minutes) + "'" + twoDigits(seconds) + "\"" + twoDigits(units) + "f";
}

std::string ZarnV2Format::cast(double d) {
    const std::string t = toDecimalText(d);
    const size_t i = t.find('.');
    if (i == std::string::npos) return t.substr(0, 2);
    if (t.size() < i + 3) return t;
    return t.substr(0, i + 3);
}

}  // namespace zarnv2
