#pragma once
// The sound system's file type of MP3 files.

#include "platform/AudioFileFormat.h"

namespace zarnv2 {

class MP3AudioFileFormatType : public AudioFileFormat::Type {
public:
    static const MP3AudioFileFormatType MP3;

private:
    MP3AudioFileFormatType(std::string name, std::string extension)
        : AudioFileFormat::Type(std::move(name), std::move(extension)) {}
};

}  // namespace zarnv2
