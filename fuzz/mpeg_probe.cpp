// The MPEG audio probe over any file, the catalog entry built on it, and the
// frame count that the encode job derives from the play time.
//
// The probe either answers with a frame header's fields or fails with one of
// its own error types; the catalog entry passes the probe's play time and
// failures on; the encode job's frame count is at least 1.

#include "FuzzSupport.h"

#include "codec/ZarnV2Format.h"
#include "input/MP3Object.h"
#include "input/MPEGProbeException.h"
#include "input/MPEGProber.h"
#include "jobs/PelmarSampleCounts.h"
#include "platform/Numbers.h"

#include <algorithm>

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

void checkInfo(const ProbedMPEGInfo& info) {
    const int layer = info.getLayer();
    FUZZ_CHECK(layer >= 1 && layer <= 3, std::to_string(layer));
    const auto& rates = MPEGProber::sampleRates[static_cast<size_t>(info.getVersion())];
    FUZZ_CHECK(std::find(rates.begin(), rates.end(), info.getSamplingRate()) != rates.end(), "sample rate");
    FUZZ_CHECK(info.getChannelMode() >= 1 && info.getChannelMode() <= 4, "channel mode");
    if (!info.isVBR()) {
        FUZZ_CHECK(info.getBitrate() > 0, "a constant bitrate of " + std::to_string(info.getBitrate()));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const OpenFiles files;
    const std::string path = scratch() + "probe.mp3";
    writeFile(path, data, size);
    const File file(path);

    std::optional<ProbedMPEGInfo> info;
    returns<MPEGProbeException, IOException, ArithmeticException>([&] { info = MPEGProber::probeFile(file); });
    if (info) checkInfo(*info);

    std::optional<int64_t> playtime;
    returns<MPEGProbeException, IOException, ArithmeticException>(
        [&] { playtime = MP3Object(path).getPlaytimeMillis(); });
    FUZZ_CHECK(playtime.has_value() == info.has_value(), "the catalog entry and the probe disagree");
    FUZZ_CHECK(!info || *playtime == info->getLength(), "the catalog entry's play time is not the probe's");

    // What the encode job makes of it (ZarnV2::getFrameNumber of an ".mp3").
    const int64_t samples = PelmarSampleCounts::getMp3SampleNumber(file);
    FUZZ_CHECK(samples == (playtime ? toLong(static_cast<double>(*playtime) * 44.1) : 0), std::to_string(samples));
    const int frames = ZarnV2Format::frameCount(samples);
    FUZZ_CHECK(frames >= 1, std::to_string(frames) + " frames for " + std::to_string(samples) + " samples");
    return 0;
}
