/*
 * Defines the shared file type constants and stores a file's type, lengths and audio format, with
 * NOT_SPECIFIED standing in when no byte length is given.
 */
#include "platform/AudioFileFormat.h"

#include "platform/AudioSystem.h"

namespace zarnv2 {

const AudioFileFormat::Type AudioFileFormat::Type::WAVE("WAVE", "wav");
const AudioFileFormat::Type AudioFileFormat::Type::AIFF("AIFF", "aif");
const AudioFileFormat::Type AudioFileFormat::Type::AU("AU", "au");

AudioFileFormat::AudioFileFormat(Type type, AudioFormat format, int frameLength)
    : AudioFileFormat(std::move(type), AudioSystem::NOT_SPECIFIED, std::move(format), frameLength) {}

// The int before the format is the byte length, the one after it the frame length.
AudioFileFormat::AudioFileFormat(Type type, int byteLength, AudioFormat format, int frameLength)
    : type_(std::move(type)), byteLength_(byteLength), format_(std::move(format)), frameLength_(frameLength) {}

}  // namespace zarnv2
