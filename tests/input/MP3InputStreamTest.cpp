/*
 * Drives the decoding stream over real MP3 files and over made-up bytes. The constructor checks
 * the first bytes and then decodes one frame, so a refusal shows up at once as an exception and
 * the position is already past that frame. Reads hand out what is left of the decoded frame before
 * the next one is decoded, and one read does not cross that border. At the end of the data the
 * decoder is released, the input closed and -1 returned from then on. The expected sample counts
 * come from libmpg123 itself.
 */
#include "Fixtures.h"
#include "input/MP3InputStream.h"
#include "platform/FileStreams.h"
#include "platform/Throwable.h"
#include "support/PlainDecoding.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

std::shared_ptr<InputStream> bytesStream(std::vector<uint8_t> bytes) {
    return std::make_shared<ByteArrayInputStream>(std::move(bytes));
}

std::shared_ptr<InputStream> fileStream(const std::string& name) {
    return std::make_shared<FileInputStream>(fixture(name));
}

std::vector<uint8_t> withPrefix(const std::string& prefix, const std::string& name) {
    std::vector<uint8_t> bytes(prefix.begin(), prefix.end());
    const std::vector<uint8_t> mp3 = readBytes(fixture(name));
    bytes.insert(bytes.end(), mp3.begin(), mp3.end());
    return bytes;
}

// Returns the message of the refusal, or an empty string when the stream could be built. Other
// exception types are not caught and fail the test.
std::string startFailure(std::vector<uint8_t> bytes) {
    try {
        MP3InputStream s(bytesStream(std::move(bytes)));
    } catch (const UnsupportedAudioFileException& e) {
        return e.getMessage().value_or("");
    }
    return "";
}

const std::string kSyncMessage = "Sync word of MP3 header or ID3 tag not found";

// Samples per channel as libmpg123 counts them for the file, decoding every
// frame whole as the player does.
int64_t libraryLength(const std::string& path) {
    mpg123_handle* h = openPlain(path);
    // The scan goes through the whole file, which makes the length below exact instead of an
    // estimate from the first frames.
    EXPECT_EQ(mpg123_scan(h), MPG123_OK);
    const off_t length = mpg123_length(h);
    mpg123_close(h);
    mpg123_delete(h);
    return length;
}

// The total number of bytes, and the result of each successful read in order. The closing -1 is
// not recorded.
struct Drained {
    int64_t bytes = 0;
    std::vector<int> counts;
};

Drained drain(MP3InputStream& s, int chunk) {
    Drained d;
    std::vector<uint8_t> b(static_cast<size_t>(chunk));
    for (int r; (r = s.read(b.data(), chunk)) >= 0;) {
        d.bytes += r;
        d.counts.push_back(r);
    }
    return d;
}

}  // namespace

TEST(MP3InputStream, StartCheckAcceptsFrameSyncAndId3InAnyCase) {
    // A 10-byte ID3v2 header of size 0 in front of a real stream; libmpg123
    // skips what it does not take for a tag.
    const std::string header("\x03\x00\x00\x00\x00\x00\x00", 7);
    for (const std::string id3 : {"ID3", "Id3", "iD3", "id3"}) {
        MP3InputStream s(bytesStream(withPrefix(id3 + header, "cbr_notag_44100_stereo")));
        // The rate can be known just from a real frame, so this also shows that decoding got past
        // the prefix.
        EXPECT_EQ(s.getFormat().getSampleRate(), 44100.0f) << id3;
    }
    // The digit is compared as well. The message is that of the start check, so the refusal comes
    // before any decoding.
    for (const std::string bad : {"ID4", "iD4"})
        EXPECT_EQ(startFailure(withPrefix(bad + header, "cbr_notag_44100_stereo")), kSyncMessage);
}

TEST(MP3InputStream, StartCheckOnRealFrameHeaders) {
    // 0xFF 0xFB: MPEG-1 layer III; 0xFF 0xF3: MPEG-2 layer III; 0xFF 0xE3: MPEG-2.5.
    EXPECT_EQ(readBytes(fixture("cbr_notag_44100_stereo"))[1], 0xFB);
    EXPECT_EQ(readBytes(fixture("cbr_info_22050_stereo"))[1], 0xF3);
    EXPECT_EQ(readBytes(fixture("cbr_info_8000_mono"))[1], 0xE3);
    EXPECT_NO_THROW(MP3InputStream(fileStream("cbr_notag_44100_stereo")));
    EXPECT_NO_THROW(MP3InputStream(fileStream("cbr_info_22050_stereo")));
    // 0xE3 is 1110 0011 in binary. Together with 0xFF it begins with eleven set bits, where 0xFB
    // and 0xF3 give twelve, and the start check refuses it.
    EXPECT_EQ(startFailure(readBytes(fixture("cbr_info_8000_mono"))), kSyncMessage);
}

TEST(MP3InputStream, ShortStartsAreCheckedWithZeros) {
    EXPECT_EQ(startFailure({}), kSyncMessage);
    // The missing second byte counts as 0, which does not complete the sync word.
    EXPECT_EQ(startFailure({0xFF}), kSyncMessage);
    // "ID3" alone passes the start check; the library then finds no frame, so
    // there is no decoder to tell the format.
    MP3InputStream id3(bytesStream({'I', 'D', '3'}));
    EXPECT_FALSE(id3.isOpen());
    EXPECT_THROW(id3.getFormat(), NullPointerException);
    uint8_t b[8];
    // Without a frame the stream behaves as if it were at its end.
    EXPECT_EQ(id3.read(b, 8), -1);
}

TEST(MP3InputStream, LibraryFailureOnTheFirstFrameIsUnsupportedAudio) {
    // An ID3v2 tag that claims far more bytes than the stream holds.
    std::vector<uint8_t> bytes(20, 0);
    bytes[0] = 'I';
    bytes[1] = 'D';
    bytes[2] = '3';
    bytes[3] = 4;
    // Bytes 6 to 9 hold the tag size with 7 bits in each byte, so this claims 127 × 2^21 + 127 ×
    // 2^14 = 268,419,072 bytes in a stream of 20.
    bytes[6] = bytes[7] = 0x7F;
    const std::string message = startFailure(bytes);
    EXPECT_FALSE(message.empty());
    // The start check passes on "ID3". A different message shows that the failure came later, from
    // decoding, and was still reported as unsupported audio.
    EXPECT_NE(message, kSyncMessage);
}

TEST(MP3InputStream, StereoFramesComeInNineReadsOf512) {
    MP3InputStream s(fileStream("cbr_notag_44100_stereo"));
    // The constructor has already decoded a frame: 1152 samples for each of 2 channels.
    EXPECT_EQ(s.getPosition(), 2304);
    const Drained d = drain(s, 512);
    ASSERT_GE(d.counts.size(), 18u);
    // A stereo frame has 4608 = 9 × 512 bytes, so no short read occurs at a frame's end. The very
    // last count is left out here.
    for (size_t i = 0; i + 1 < d.counts.size(); ++i) ASSERT_EQ(d.counts[i], 512) << i;
    EXPECT_EQ(d.bytes % 4608, 0);
}

TEST(MP3InputStream, MonoFramesEndInAReadOf256) {
    MP3InputStream s(fileStream("cbr_notag_44100_mono"));
    EXPECT_EQ(s.getPosition(), 1152);
    const Drained d = drain(s, 512);
    ASSERT_GE(d.counts.size(), 10u);
    // A mono frame has 2304 = 4 × 512 + 256 bytes, so every fifth read is the short one.
    for (size_t i = 0; i < d.counts.size(); ++i) ASSERT_EQ(d.counts[i], i % 5 == 4 ? 256 : 512) << i;
}

TEST(MP3InputStream, ReadsNeverCrossAFrameAndPositionCountsSamples) {
    MP3InputStream s(fileStream("cbr_notag_44100_stereo"));
    std::vector<uint8_t> b(10000);
    // More than a frame is asked for, but just the first one, 4608 bytes, is returned.
    EXPECT_EQ(s.read(b.data(), 10000), 4608);
    EXPECT_EQ(s.getPosition(), 2304);
    EXPECT_EQ(s.read(b.data(), 4000), 4000);
    // The position moves on by a whole frame when that frame is decoded, not as its bytes are
    // handed out: 4000 of 4608 bytes are read, yet it is already 2 × 2304.
    EXPECT_EQ(s.getPosition(), 4608);
    // The rest of the second frame, 4608 - 4000.
    EXPECT_EQ(s.read(b.data(), 10000), 608);
    EXPECT_EQ(s.read(b.data(), 1), 1);
    // A single byte was enough to have the third frame decoded: 3 × 2304.
    EXPECT_EQ(s.getPosition(), 6912);
}

TEST(MP3InputStream, EndIsMinusOneForEver) {
    MP3InputStream s(fileStream("cbr_notag_44100_mono"));
    drain(s, 4096);
    EXPECT_FALSE(s.isOpen());
    uint8_t b[16];
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.read(b, 16), -1);
        // The single-byte form reports the end in the same way as the block form.
        EXPECT_EQ(s.read(), -1);
    }
    EXPECT_THROW(s.getFormat(), NullPointerException);
}

TEST(MP3InputStream, SingleByteReadsAreLittleEndianSamples) {
    MP3InputStream a(fileStream("cbr_notag_44100_stereo"));
    MP3InputStream b(fileStream("cbr_notag_44100_stereo"));
    std::vector<uint8_t> block(4608);
    ASSERT_EQ(a.read(block.data(), 4608), 4608);
    // Both forms must give the same bytes in the same order, as values from 0 to 255.
    for (int i = 0; i < 4608; ++i) ASSERT_EQ(b.read(), block[static_cast<size_t>(i)]) << i;
}

TEST(MP3InputStream, FormatAndFrameLengthOfEachRate) {
    struct Case {
        const char* name;
        float rate;
        int channels;
    };
    for (const Case c : {Case{"cbr_info_44100_stereo", 44100, 2}, Case{"cbr_notag_44100_mono", 44100, 1},
                         Case{"cbr_info_48000_stereo", 48000, 2}, Case{"cbr_info_32000_mono", 32000, 1},
                         Case{"cbr_info_22050_stereo", 22050, 2}, Case{"cbr_info_24000_mono", 24000, 1},
                         Case{"cbr_info_16000_stereo", 16000, 2}}) {
        MP3InputStream s(fileStream(c.name));
        const AudioFormat f = s.getFormat();
        EXPECT_EQ(f.getEncoding(), AudioFormat::Encoding::PCM_SIGNED) << c.name;
        EXPECT_EQ(f.getSampleRate(), c.rate) << c.name;
        // A PCM frame is one sample for each channel, so both rates are equal.
        EXPECT_EQ(f.getFrameRate(), c.rate) << c.name;
        EXPECT_EQ(f.getSampleSizeInBits(), 16) << c.name;
        EXPECT_EQ(f.getChannels(), c.channels) << c.name;
        EXPECT_EQ(f.getFrameSize(), 2 * c.channels) << c.name;
        EXPECT_FALSE(f.isBigEndian()) << c.name;
        // Depends on the channel count alone: 9216 for stereo and 4608 for mono, whatever the
        // rate.
        EXPECT_EQ(s.getFrameLength(), c.channels * 2304 * 2) << c.name;
    }
}

TEST(MP3InputStream, SampleCountIsTheLibrarysOwn) {
    int compared = 0;
    for (const std::string& name : allFixtures()) {
        // MPEG-2.5 files do not pass the start check.
        if (readBytes(fixture(name))[1] == 0xE3) continue;
        MP3InputStream s(fileStream(name));
        const int channels = s.getFormat().getChannels();
        const Drained d = drain(s, 4096);
        // Two bytes a sample and one sample for each channel turn the bytes into the library's
        // unit, samples per channel.
        EXPECT_EQ(d.bytes / (2 * channels), libraryLength(fixture(name))) << name;
        // The position counts the samples of both channels together, hence bytes / 2 without the
        // channel count.
        EXPECT_EQ(static_cast<int64_t>(s.getPosition()), d.bytes / 2) << name;
        ++compared;
    }
    // Guards against a loop that passes because it found hardly any fixtures to compare.
    EXPECT_GE(compared, 13);
}

TEST(MP3InputStream, CloseReleasesTheDecoderOnly) {
    MP3InputStream s(fileStream("cbr_notag_44100_stereo"));
    s.close();
    EXPECT_FALSE(s.isOpen());
    EXPECT_THROW(s.getFormat(), NullPointerException);
    std::vector<uint8_t> b(8192);
    // The first read hands out the frame decoded before the close, and the second goes on decoding
    // from the input, which is still open.
    EXPECT_EQ(s.read(b.data(), 8192), 4608);
    EXPECT_EQ(s.read(b.data(), 8192), 4608);
}

TEST(MP3InputStream, InputErrorsPassThroughUnchanged) {
    // Serves a real stream, then fails.
    class Failing : public InputStream {
    public:
        explicit Failing(std::vector<uint8_t> data) : data_(std::move(data)) {}
        int read() override {
            uint8_t c;
            return read(&c, 1) == 1 ? c : -1;
        }
        int read(uint8_t* b, int len) override {
            // The first 20000 bytes are good, so the constructor succeeds and the error comes up
            // during a later read.
            if (pos_ >= 20000) throw IOException("disk on fire");
            const int n = std::min(len, 20000 - pos_);
            std::copy(data_.begin() + pos_, data_.begin() + pos_ + n, b);
            pos_ += n;
            return n;
        }
        using InputStream::read;

    private:
        std::vector<uint8_t> data_;
        int pos_ = 0;
    };
    MP3InputStream s(std::make_shared<Failing>(readBytes(fixture("cbr_notag_44100_stereo"))));
    std::vector<uint8_t> b(4608);
    try {
        // 1000 reads are far more than 20000 bytes of input can feed, so the error must come
        // before the loop ends.
        for (int i = 0; i < 1000; ++i) s.read(b.data(), 4608);
        FAIL() << "no error";
    } catch (const IOException& e) {
        // An input error keeps its own type and message. It is not turned into the unsupported
        // audio exception used when the library rejects the data.
        EXPECT_STREQ(e.typeName(), "IOException");
        EXPECT_EQ(e.getMessage(), "disk on fire");
    }
}

TEST(MP3InputStream, TheLibraryClosesTheInputAtTheEnd) {
    class Watched : public ByteArrayInputStream {
    public:
        using ByteArrayInputStream::ByteArrayInputStream;
        void close() override { ++closes; }
        int closes = 0;
    };
    auto in = std::make_shared<Watched>(readBytes(fixture("cbr_notag_44100_mono")));
    MP3InputStream s(in);
    s.close();
    // An early close lets go of the decoder and leaves the input alone, so reading can go on
    // below.
    EXPECT_EQ(in->closes, 0);
    uint8_t b[4096];
    while (s.read(b, 4096) >= 0) {
    }
    // Reaching the end closes the input, and does so exactly once.
    EXPECT_EQ(in->closes, 1);
}
