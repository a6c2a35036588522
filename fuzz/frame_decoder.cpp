// The frame decoder over several frames in a row with carried tails, the
// bitrate chosen by the first byte, the rest read as the frames of a file
// (the last one cut short where the bytes end).
//
// Each frame writes exactly 3776 bytes of samples within +-32766 and takes
// exactly its frame's bytes; a damaged frame fails only as an index out of
// range, writing nothing and leaving the tails as they were. The two-stage
// decoding that the decode job uses gives the same bytes and tails.

#include "FuzzSupport.h"

#include "codec/FFrameDecoder.h"
#include "codec/FrameLayout.h"
#include "codec/ZarnHeader.h"
#include "codec/ZarnV2Format.h"
#include "platform/FileStreams.h"

#include <array>
#include <cstring>

using namespace zarnv2;
using namespace zarnv2::fuzz;

namespace {

void checkSamples(const uint8_t* pcm, int bytes) {
    for (int i = 0; i < bytes; i += 2) {
        const auto v = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
        FUZZ_CHECK(v >= -32766 && v <= 32766, std::to_string(v));
    }
}

// The frame once more through decodeBlock and finishBlock.
void checkTwoStages(const std::vector<uint8_t>& frame, int bitrate, Tails before, const Tails& after,
                    const std::vector<uint8_t>& written) {
    ByteArrayInputStream in(frame);
    BitReader br(in, static_cast<int>(frame.size()));
    FFrameDecoder::Spectrum c;
    FFrameDecoder::Block s;
    FFrameDecoder::decodeBlock(br, bitrate, c, s);
    std::array<uint8_t, 4 * ZarnV2Format::tailleBloc> bytes;
    FFrameDecoder::finishBlock(s, before, bytes.data());
    FUZZ_CHECK(std::memcmp(bytes.data(), written.data(), FFrameDecoder::kFrameBytes) == 0, "two-stage bytes differ");
    FUZZ_CHECK(before == after, "two-stage tails differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int bitrate = frame::kBitrates[data[0] % frame::kBitrates.size()].kbps;
    const int frameSize = ZarnV2Format::nbOctets(bitrate);
    const std::vector<uint8_t> frames(data + 1, data + size);
    ByteArrayInputStream in(frames);
    Tails tails{};
    for (int id = 0; in.available() > 0; ++id) {
        const int left = in.available();
        const size_t start = frames.size() - static_cast<size_t>(left);
        std::vector<uint8_t> frame(static_cast<size_t>(frameSize), 0);  // missing bytes read as zero bits
        std::memcpy(frame.data(), frames.data() + start, std::min(left, frameSize));
        const Tails before = tails;
        ByteArrayOutputStream out;
        const bool decoded = returns<IndexOutOfBoundsException>([&] { FFrameDecoder(id, tails, bitrate, in, out); });
        FUZZ_CHECK(in.available() == std::max(0, left - frameSize), "the frame's bytes not taken exactly");
        if (!decoded) {
            FUZZ_CHECK(out.size() == 0, "a failed frame wrote samples");
            FUZZ_CHECK(tails == before, "a failed frame changed the tails");
            continue;
        }
        FUZZ_CHECK(out.size() == static_cast<size_t>(FFrameDecoder::kFrameBytes), std::to_string(out.size()));
        checkSamples(out.toByteArray().data(), FFrameDecoder::kFrameBytes);
        checkTwoStages(frame, bitrate, before, tails, out.toByteArray());
    }
    return 0;
}
