#pragma once
// What a sound file is: its file type, the format of its sound, and its
// lengths in sample frames and in bytes (-1 when unknown).

#include "platform/AudioFormat.h"

#include <string>

namespace zarnv2 {

class AudioFileFormat {
public:
    class Type {
    public:
        static const Type WAVE;
        static const Type AIFF;
        static const Type AU;

        Type(std::string name, std::string extension) : name_(std::move(name)), extension_(std::move(extension)) {}
        virtual ~Type() = default;
        Type(const Type&) = default;
        Type& operator=(const Type&) = default;

        const std::string& toString() const { return name_; }
        const std::string& getExtension() const { return extension_; }
        bool operator==(const Type& o) const { return name_ == o.name_ && extension_ == o.extension_; }

    private:
        std::string name_;
        std::string extension_;
    };

    AudioFileFormat(Type type, AudioFormat format, int frameLength);
    AudioFileFormat(Type type, int byteLength, AudioFormat format, int frameLength);

    const Type& getType() const { return type_; }
    const AudioFormat& getFormat() const { return format_; }
    int getFrameLength() const { return frameLength_; }
    int getByteLength() const { return byteLength_; }

private:
    Type type_;
    int byteLength_;
    AudioFormat format_;
    int frameLength_;
};

}  // namespace zarnv2
