/*
 * Defines the shared encoding constants and the two ways to build a format. The full constructor
 * stores its arguments as given, without checks; the linear PCM one works out the encoding and
 * frame size and delegates to it.
 */
#include "platform/AudioFormat.h"

namespace zarnv2 {

const AudioFormat::Encoding AudioFormat::Encoding::PCM_SIGNED("PCM_SIGNED");
const AudioFormat::Encoding AudioFormat::Encoding::PCM_UNSIGNED("PCM_UNSIGNED");
const AudioFormat::Encoding AudioFormat::Encoding::PCM_FLOAT("PCM_FLOAT");
const AudioFormat::Encoding AudioFormat::Encoding::ULAW("ULAW");
const AudioFormat::Encoding AudioFormat::Encoding::ALAW("ALAW");

AudioFormat::AudioFormat(Encoding encoding, float sampleRate, int sampleSizeInBits, int channels, int frameSize,
                         float frameRate, bool bigEndian)
    : encoding_(std::move(encoding)),
      sampleRate_(sampleRate),
      sampleSizeInBits_(sampleSizeInBits),
      channels_(channels),
      frameSize_(frameSize),
      frameRate_(frameRate),
      bigEndian_(bigEndian) {}

// Bits round up to whole bytes: 12 bits in 2 channels give (19 / 8) * 2 = 4 bytes a frame. An
// unknown sample size or channel count makes the frame size -1 too.
AudioFormat::AudioFormat(float sampleRate, int sampleSizeInBits, int channels, bool isSigned, bool bigEndian)
    : AudioFormat(isSigned ? Encoding::PCM_SIGNED : Encoding::PCM_UNSIGNED, sampleRate, sampleSizeInBits, channels,
                  (channels == -1 || sampleSizeInBits == -1) ? -1 : ((sampleSizeInBits + 7) / 8) * channels, sampleRate,
                  bigEndian) {}

}  // namespace zarnv2
