#pragma once
// The arrangement of the bytes of a sound: encoding, rate, sample size, channels,
// frame size and byte order. -1 (AudioSystem::NOT_SPECIFIED) stands for unknown.

#include <string>

namespace zarnv2 {

class AudioFormat {
public:
    class Encoding {
    public:
        static const Encoding PCM_SIGNED;
        static const Encoding PCM_UNSIGNED;
        static const Encoding PCM_FLOAT;
        static const Encoding ULAW;
        static const Encoding ALAW;

        explicit Encoding(std::string name) : name_(std::move(name)) {}
        const std::string& toString() const { return name_; }
        bool operator==(const Encoding& o) const { return name_ == o.name_; }

    private:
        std::string name_;
    };

    AudioFormat(Encoding encoding, float sampleRate, int sampleSizeInBits, int channels, int frameSize, float frameRate,
                bool bigEndian);
    // Linear PCM with frames of whole bytes and the frame rate equal to the sample rate.
    AudioFormat(float sampleRate, int sampleSizeInBits, int channels, bool isSigned, bool bigEndian);

    const Encoding& getEncoding() const { return encoding_; }
    float getSampleRate() const { return sampleRate_; }
    int getSampleSizeInBits() const { return sampleSizeInBits_; }
    int getChannels() const { return channels_; }
    int getFrameSize() const { return frameSize_; }
    float getFrameRate() const { return frameRate_; }
    bool isBigEndian() const { return bigEndian_; }

    bool operator==(const AudioFormat&) const = default;

private:
    Encoding encoding_;
    float sampleRate_;
    int sampleSizeInBits_;
    int channels_;
    int frameSize_;
    float frameRate_;
    bool bigEndian_;
};

}  // namespace zarnv2
