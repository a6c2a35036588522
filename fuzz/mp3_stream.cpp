// The MP3 PCM stream and the rate-doubling reader over any bytes, read to
// their end as the encode job reads them.
//
// The stream starts or is refused as an unsupported file; each read gives
// 1 to len bytes; it ends with -1 and stays ended; it hands out two bytes per
// sample it was given. The rate-doubling reader over the same bytes gives
// that PCM with every sample frame twice at 22050 Hz and as it is otherwise,
// then silence, always filling each read.

#include "FuzzSupport.h"

#include "input/MP3AudioInputStream.h"
#include "input/MP3InputStream.h"
#include "platform/AudioSystem.h"

#include <algorithm>

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

// More PCM than this per input byte is no MPEG stream (the densest frames
// give 96 bytes of PCM per byte).
constexpr size_t kMaxExpansion = 128;

struct Decoded {
    std::vector<uint8_t> pcm;
    bool ended = false;  // -1 was reached without a failure
};

Decoded readToEnd(MP3InputStream& mp3, size_t inputSize) {
    static constexpr int lengths[] = {512, 4608, 1, 3776, 1000};
    Decoded d;
    uint8_t buf[4608];
    for (int k = 0;; ++k) {
        const int len = lengths[k % 5];
        int r = 0;
        if (!returns<IOException>([&] { r = mp3.read(buf, len); })) return d;
        if (r == -1) break;
        FUZZ_CHECK(r > 0 && r <= len, std::to_string(r) + " bytes for a read of " + std::to_string(len));
        d.pcm.insert(d.pcm.end(), buf, buf + r);
        FUZZ_CHECK(d.pcm.size() <= kMaxExpansion * (inputSize + 1024), "unbounded output");
    }
    for (int k = 0; k < 3; ++k) FUZZ_CHECK(mp3.read(buf, 512) == -1, "the stream did not stay ended");
    FUZZ_CHECK(mp3.read() == -1, "the stream did not stay ended");
    FUZZ_CHECK(d.pcm.size() == 2 * static_cast<size_t>(mp3.getPosition()), "bytes that are not the samples given");
    d.ended = true;
    return d;
}

// What the rate-doubling reader must give: whole sample frames of pcm, each
// twice when doubled.
std::vector<uint8_t> expectedOutput(const std::vector<uint8_t>& pcm, int frameSize, bool doubled) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + static_cast<size_t>(frameSize) <= pcm.size(); i += static_cast<size_t>(frameSize)) {
        for (int copy = 0; copy < (doubled ? 2 : 1); ++copy) out.insert(out.end(), pcm.begin() + i, pcm.begin() + i + frameSize);
    }
    return out;
}

void checkRateDoubling(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pcm) {
    const auto mp3 = std::make_shared<MP3InputStream>(std::make_shared<ByteArrayInputStream>(bytes));
    std::optional<AudioFormat> format;
    if (!returns<NullPointerException>([&] { format = mp3->getFormat(); })) {
        FUZZ_CHECK(pcm.empty(), "no format for a stream that gave PCM");
        return;
    }
    FUZZ_CHECK(format->getChannels() == 1 || format->getChannels() == 2, "channels");
    const auto ais = std::make_shared<AudioInputStream>(mp3, *format, AudioSystem::NOT_SPECIFIED);
    MP3AudioInputStream reader(ais);
    const std::vector<uint8_t> expected =
        expectedOutput(pcm, format->getFrameSize(), format->getSampleRate() == 22050.0f);
    // One block of the encode job's size past the end: silence.
    constexpr int kBlock = 3776;
    std::vector<uint8_t> got;
    std::vector<uint8_t> block(kBlock);
    while (got.size() < expected.size() + kBlock) {
        FUZZ_CHECK(reader.read(block, 0, kBlock) == kBlock, "a read not filled");
        got.insert(got.end(), block.begin(), block.end());
    }
    FUZZ_CHECK(std::equal(expected.begin(), expected.end(), got.begin()), "the reader's PCM differs from the stream's");
    FUZZ_CHECK(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(expected.size()), got.end(),
                           [](uint8_t b) { return b == 0; }),
               "no silence after the end");
    reader.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<MP3InputStream> mp3;
    if (!returns<UnsupportedAudioFileException, IOException>(
            [&] { mp3 = std::make_unique<MP3InputStream>(std::make_shared<ByteArrayInputStream>(bytes)); })) {
        return 0;
    }
    const Decoded d = readToEnd(*mp3, size);
    if (d.ended) checkRateDoubling(bytes, d.pcm);
    return 0;
}
