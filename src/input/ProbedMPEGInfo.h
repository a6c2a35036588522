/*
 * Holds the results of one probe and serves them through the MPEGInfo getters.
 * MPEGProber::probeFile creates the record, fills it step by step and returns it by value. Each
 * field starts at zero, false or empty, and the probe relies on that: it writes mVersion only for
 * MPEG-1 and the two stereo flags only for layer III joint stereo.
 */
#pragma once
// The probe's result record; the probe fills the fields directly.

#include "input/MPEGInfo.h"

namespace zarnv2 {

class ProbedMPEGInfo : public MPEGInfo {
public:
    // The setters store what they are given, without range checks, and recompute nothing: a new
    // length or file size leaves the bitrate as it was.
    void setVersion(int32_t v) { mVersion = v; }
    void setVBR(bool v) { mVBR = v; }
    void setSamplingRate(int32_t v) { mSamplingRate = v; }
    void setPadding(bool v) { mPadding = v; }
    void setOriginal(bool v) { mOriginal = v; }
    void setMSStereo(bool v) { mMSStereo = v; }
    void setLength(int64_t v) { mLength = v; }
    void setLayer(int32_t v) { mLayer = v; }
    void setIntensityStereo(bool v) { mIntensityStereo = v; }
    void setIntensityBands(int32_t v) { mIntensityBands = v; }
    // Takes the tag by value so that a caller can move one in; an empty optional removes the tag.
    void setID3(std::optional<ID3Tag> v) { mID3 = std::move(v); }
    void setFileSize(int64_t v) { mFileSize = v; }
    void setCopyright(bool v) { mCopyright = v; }
    void setChannelMode(int32_t v) { mChannelMode = v; }
    void setCRCProtected(bool v) { mCRCProtected = v; }
    void setBitrate(int32_t v) { mBitrate = v; }

    bool isVBR() const override { return mVBR; }
    bool isPadding() const { return mPadding; }
    bool isOriginal() const override { return mOriginal; }
    bool isMSStereo() const override { return mMSStereo; }
    bool isIntensityStereo() const override { return mIntensityStereo; }
    bool isCopyright() const override { return mCopyright; }
    bool isCRCProtected() const override { return mCRCProtected; }
    int32_t getVersion() const override { return mVersion; }
    int32_t getSamplingRate() const override { return mSamplingRate; }
    int64_t getLength() const override { return mLength; }
    int32_t getLayer() const override { return mLayer; }
    int32_t getIntensityBands() const override { return mIntensityBands; }
    // The reference points into this record and must not outlive it.
    const std::optional<ID3Tag>& getID3() const override { return mID3; }
    int64_t getFileSize() const override { return mFileSize; }
    int32_t getChannelMode() const override { return mChannelMode; }
    int32_t getBitrate() const override { return mBitrate; }

private:
    friend class MPEGProber;

    int32_t mVersion = 0;   // 1 for MPEG-1, 0 for MPEG-2 and MPEG-2.5
    // At a constant bitrate this is the file size divided by bytes per millisecond: 4,800,000
    // bytes at 128 kbit/s give 4,800,000 / 16 = 300,000.
    int64_t mLength = 0;    // play time in milliseconds
    int64_t mFileSize = 0;  // audio bytes
    int32_t mLayer = 0;
    // The average is mFileSize * 8 / mLength, as bits per millisecond equal kbit/s: 4,000,000
    // bytes over 200,000 ms give 160.
    int32_t mBitrate = 0;  // kbit/s; the average for VBR
    int32_t mSamplingRate = 0;
    int32_t mChannelMode = 0;     // 1 stereo, 2 joint stereo, 3 dual channel, 4 single channel
    int32_t mIntensityBands = 0;  // joint stereo of layers I and II: mode extension + 1; else -1
    std::optional<ID3Tag> mID3;
    bool mVBR = false;
    bool mPadding = false;  // never set
    // Bit 0 of the mode extension; bit 1 sets mMSStereo, so an extension of 3 sets both.
    bool mIntensityStereo = false;
    bool mMSStereo = false;
    // The inverse of the header bit, which is 0 when a checksum is present.
    bool mCRCProtected = false;
    bool mCopyright = false;
    bool mOriginal = false;
};

}  // namespace zarnv2
