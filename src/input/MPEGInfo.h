/*
 * A read-only interface to the facts about one MPEG audio file, so that callers need not know the
 * record that holds them.
 */
#pragma once
// What the MPEG audio probe found out about a file.

#include "input/ID3Tag.h"

#include <cstdint>
#include <optional>

namespace zarnv2 {

class MPEGInfo {
public:
    virtual ~MPEGInfo() = default;
    virtual bool isVBR() const = 0;
    virtual bool isOriginal() const = 0;
    virtual bool isMSStereo() const = 0;
    virtual bool isIntensityStereo() const = 0;
    virtual bool isCopyright() const = 0;
    virtual bool isCRCProtected() const = 0;
    virtual int32_t getVersion() const = 0;
    virtual int32_t getSamplingRate() const = 0;
    virtual int64_t getLength() const = 0;  // play time in milliseconds
    virtual int32_t getLayer() const = 0;
    virtual int32_t getIntensityBands() const = 0;
    // Returns a reference, so an implementation has to store the optional itself; it is empty when
    // there is no tag.
    virtual const std::optional<ID3Tag>& getID3() const = 0;
    virtual int64_t getFileSize() const = 0;
    virtual int32_t getChannelMode() const = 0;
    virtual int32_t getBitrate() const = 0;
};

}  // namespace zarnv2
