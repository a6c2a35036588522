// Writes the seed inputs of the codec's fuzz targets, coded by the project's
// own encoder: headers, runs of frames (with the bitrate byte the frame
// decoder target reads first) and whole .zarnv2 files.
// Usage: fuzz_seeds OUTDIR

#include "codec/CodecTestSupport.h"
#include "codec/FrameLayout.h"
#include "codec/ZarnHeader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kFrames = 3;

// Creates missing folders on the way and replaces an older seed of the same name.
void put(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

Bytes header(int32_t frames, int32_t bitrate) {
    ByteArrayOutputStream out;
    ZarnHeader(frames, bitrate).write(out);
    return out.toByteArray();
}

// Codes frames 0 to count - 1 of s in order and joins them with nothing between, as they follow a
// file's header.
Bytes frames(const SampleBlock& s, int bitrate, int count = kFrames) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const Bytes f = encodeFrame(s, i, bitrate);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    // 944 * 4 = 3776 samples, one frame more than the three coded from each signal.
    const int length = ZarnV2Format::newSamplesPerFrame * (kFrames + 1);
    // "loud" is a full-scale square wave that flips every 50 samples with the channels in opposite
    // phase: at i = 0 channel 0 is -32768 and channel 1 is 32767.
    const std::pair<const char*, SampleBlock> signals[] = {
        {"sine", sine(length, 440, 12000)},
        {"chord", chord(length)},
        {"noise", noise(length, 13)},
        {"loud", generate(2, length, [](int ch, int i) { return (i / 50 + ch) % 2 ? 32767 : -32768; })},
    };
    for (int b = 0; b < static_cast<int>(frame::kBitrates.size()); ++b) {
        const int bitrate = frame::kBitrates[static_cast<size_t>(b)].kbps;
        for (const auto& [name, s] : signals) {
            const Bytes f = frames(s, bitrate);
            const std::string stem = std::to_string(bitrate) + "-" + name;
            // The leading byte is the index into kBitrates and not the rate itself, since a rate
            // such as 512 would not fit in a byte.
            Bytes run = {static_cast<uint8_t>(b)};
            run.insert(run.end(), f.begin(), f.end());
            put(out / "frame_decoder" / stem, run);
            Bytes file = header(kFrames, bitrate);
            file.insert(file.end(), f.begin(), f.end());
            put(out / "decode_job" / (stem + ".zarnv2"), file);
        }
        put(out / "zarn_header" / std::to_string(bitrate), header(100, bitrate));
    }
    // A file cut short of its declared frames, and one of no frames.
    Bytes cut = header(5, 128);
    // Index 1 is the chord, so reordering the table above changes this seed.
    const Bytes two = frames(signals[1].second, 128, 2);
    // Keeps three quarters of the two frames' bytes: if both have the same size, that is the first
    // whole and half of the second, under a header that declares five.
    cut.insert(cut.end(), two.begin(), two.begin() + static_cast<std::ptrdiff_t>(two.size() * 3 / 4));
    put(out / "decode_job" / "cut.zarnv2", cut);
    put(out / "decode_job" / "empty.zarnv2", header(0, 64));
    put(out / "zarn_header" / "negative", header(-1, 256));
    put(out / "zarn_header" / "bad-bitrate", header(1, 101));
    // Half of the eight bytes a header takes, so a reader runs out of input partway.
    put(out / "zarn_header" / "four-bytes", {0, 0, 0, 0x40});
    return 0;
}
