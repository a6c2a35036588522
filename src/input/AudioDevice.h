#pragma once
// What the decoding library's Player hands its decoded frames to.

#include <cstdint>
#include <vector>

namespace zarnv2 {

class Decoder;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // Called once when the player is built; the decoder outlives the device's use of it.
    virtual void open(Decoder& decoder) = 0;
    virtual bool isOpen() const = 0;
    // One decoded frame: samples[offs .. offs+len), signed 16-bit, channels interleaved.
    virtual void write(const std::vector<int16_t>& samples, int offs, int len) = 0;
    virtual int getPosition() const = 0;
    virtual void flush() = 0;
    virtual void close() = 0;
};

}  // namespace zarnv2
