/*
 * Checks the three ways in which the MP3 reader can answer. An MP3 file is described, or opened,
 * as signed 16-bit little-endian PCM. Input that is not MP3 gives an empty result with the stack
 * on standard error, so that other readers can have a go. Input that can't be opened throws. The
 * last test puts the reader beside the libsndfile one and goes through AudioSystem, which turns a
 * refusal by both into an exception.
 */
#include "Fixtures.h"
#include "input/MP3AudioFileFormatType.h"
#include "input/MP3AudioFileReader.h"
#include "input/MP3InputStream.h"
#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"
#include "platform/SndfileAudioFileReader.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// A read may return fewer bytes than asked for, so just the r bytes received are added. A negative
// count ends the loop.
std::vector<uint8_t> readAll(InputStream& in) {
    std::vector<uint8_t> all;
    uint8_t b[5000];
    for (int r; (r = in.read(b, 5000)) >= 0;) all.insert(all.end(), b, b + r);
    return all;
}

// Counts the calls of close, to show who closes the stream and how often.
class Watched : public ByteArrayInputStream {
public:
    using ByteArrayInputStream::ByteArrayInputStream;
    void close() override { ++closes; }
    int closes = 0;
};

}  // namespace

TEST(MP3AudioFileReader, DescribesAnMp3File) {
    MP3AudioFileReader reader;
    const std::optional<AudioFileFormat> f = reader.getAudioFileFormat(File(fixture("cbr_info_44100_stereo")));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->getType(), MP3AudioFileFormatType::MP3);
    EXPECT_EQ(f->getType().toString(), "MP3");
    EXPECT_EQ(f->getType().getExtension(), "mp3");
    EXPECT_EQ(f->getByteLength(), AudioSystem::NOT_SPECIFIED);
    // This is 2 channels × 2304 × 2 = 9216. It follows from the channel count, not from the
    // duration; the mono file below gives half of it.
    EXPECT_EQ(f->getFrameLength(), 9216);
    // The 4 is the size of a PCM frame, 2 channels of 2 bytes, and the final false means
    // little-endian.
    EXPECT_EQ(f->getFormat(), AudioFormat(AudioFormat::Encoding::PCM_SIGNED, 44100, 16, 2, 4, 44100, false));

    const std::optional<AudioFileFormat> mono =
        reader.getAudioFileFormat(URL::fromFile(File(fixture("cbr_info_32000_mono"))));
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->getFormat().getSampleRate(), 32000.0f);
    EXPECT_EQ(mono->getFrameLength(), 4608);
}

TEST(MP3AudioFileReader, WavFileIsAbsentWithTheStackPrinted) {
    ScratchDir dir;
    const std::string wav = dir / "tone.wav";
    // Needs the sox program at run time. The assertion stops the test here if no WAV file could be
    // made.
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -b 16 -c 2 '" + wav + "' synth 0.5 sine 440").c_str()), 0);
    MP3AudioFileReader reader;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.getAudioFileFormat(File(wav)));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match just at the start, so this asks whether the
    // output begins with the exception's type and message.
    EXPECT_EQ(err.rfind("UnsupportedAudioFileException Sync word of MP3 header or ID3 tag not found\n", 0), 0u) << err;
    EXPECT_NE(err.find("    at "), std::string::npos);
    ::testing::internal::CaptureStderr();
    // The stream form reports a refusal with a null pointer where the format form gives an empty
    // optional.
    EXPECT_EQ(reader.getAudioInputStream(File(wav)), nullptr);
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());
}

TEST(MP3AudioFileReader, StreamFormsLeaveTheStreamOpen) {
    MP3AudioFileReader reader;
    Watched in(readBytes(fixture("cbr_notag_44100_mono")));
    EXPECT_TRUE(reader.getAudioFileFormat(in));
    EXPECT_EQ(in.closes, 0);
    // The caller closes its own stream. A null pointer is accepted and does nothing, so the count
    // stays at 1.
    MP3AudioFileReader::close(&in);
    MP3AudioFileReader::close(nullptr);
    EXPECT_EQ(in.closes, 1);
}

TEST(MP3AudioFileReader, PcmStreamOfAFile) {
    MP3AudioFileReader reader;
    const std::shared_ptr<AudioInputStream> s = reader.getAudioInputStream(File(fixture("cbr_info_22050_stereo")));
    ASSERT_TRUE(s);
    // The PCM stream leaves its length open, although the file format above gives a figure.
    EXPECT_EQ(s->getFrameLength(), AudioSystem::NOT_SPECIFIED);
    EXPECT_EQ(s->getFormat().getSampleRate(), 22050.0f);
    EXPECT_EQ(s->getFormat().getChannels(), 2);
    // Decoding the same file directly gives the reference; wrapping it must not change a byte, nor
    // repeat samples at this rate.
    MP3InputStream direct(std::make_shared<FileInputStream>(fixture("cbr_info_22050_stereo")));
    const std::vector<uint8_t> expected = readAll(direct);
    EXPECT_EQ(readAll(*s), expected);

    const std::shared_ptr<AudioInputStream> viaUrl =
        reader.getAudioInputStream(URL::fromFile(File(fixture("cbr_info_22050_stereo"))));
    ASSERT_TRUE(viaUrl);
    EXPECT_EQ(readAll(*viaUrl), expected);
}

TEST(MP3AudioFileReader, OpeningErrorsReachTheCaller) {
    MP3AudioFileReader reader;
    // A missing file is not taken for "no MP3": the exception passes through instead of an empty
    // result.
    EXPECT_THROW(reader.getAudioFileFormat(File("/nonexistent/x.mp3")), FileNotFoundException);
    EXPECT_THROW(reader.getAudioInputStream(File("/nonexistent/x.mp3")), FileNotFoundException);
    // The .invalid domain is reserved and does not resolve, so no server is needed for the
    // failure.
    EXPECT_THROW(reader.getAudioFileFormat(URL("http://example.invalid/x.mp3")), IOException);
}

TEST(MP3AudioFileReader, PlugsIntoTheSoundSystemBesideLibsndfile) {
    ScratchDir dir;
    // Both readers are offered the file, and the MP3 type in the result shows which one took it.
    const AudioFileReaders readers{std::make_shared<SndfileAudioFileReader>(), std::make_shared<MP3AudioFileReader>()};
    ::testing::internal::CaptureStderr();
    const AudioFileFormat f = AudioSystem::getAudioFileFormat(File(fixture("vbr_xing_44100_stereo")), readers);
    EXPECT_EQ(f.getType(), MP3AudioFileFormatType::MP3);
    const std::shared_ptr<AudioInputStream> s =
        AudioSystem::getAudioInputStream(File(fixture("vbr_xing_44100_stereo")), readers);
    EXPECT_EQ(s->getFormat().getChannels(), 2);

    // Plain text suits neither reader, so AudioSystem has nobody left to ask and throws.
    writeBytes(dir / "notes.txt", std::vector<uint8_t>(4000, 'n'));
    EXPECT_THROW(AudioSystem::getAudioFileFormat(File(dir / "notes.txt"), readers), UnsupportedAudioFileException);
    EXPECT_THROW(AudioSystem::getAudioInputStream(File(dir / "notes.txt"), readers), UnsupportedAudioFileException);
    ::testing::internal::GetCapturedStderr();
    // The installed readers do not take MP3 files.
    EXPECT_THROW(AudioSystem::getAudioInputStream(File(fixture("vbr_xing_44100_stereo"))),
                 UnsupportedAudioFileException);
}
