/*
 * Sound files are made with sox, libsndfile or by hand, opened through AudioSystem or directly
 * through the libsndfile reader, and their format and bytes compared with what went in. Odd RF64
 * headers are used to check that files and streams agree and that repeated opening keeps no handle
 * or memory. The last tests need no sound library: scripted readers show how AudioSystem picks
 * one, and streams in memory show how AudioInputStream cuts data into whole frames.
 */
#include "platform/AudioSystem.h"
#include "platform/FileStreams.h"
#include "platform/SndfileAudioFileReader.h"
#include "support/Scratch.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <malloc.h>
#include <random>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

using Bytes = std::vector<uint8_t>;

// One combination of writing tool and format; its name serves both as the file name and as the
// label of a failed check.
struct WavCase {
    bool bySox;
    int channels;
    int bits;
    int rate;
    std::string name() const {
        return std::string(bySox ? "sox" : "sndfile") + "_" + std::to_string(channels) + "ch_" + std::to_string(bits) +
               "bit_" + std::to_string(rate);
    }
};

// The same seed gives the same bytes on each run, so a test can produce the expected data again
// instead of keeping it.
Bytes noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (uint8_t& x : b) x = static_cast<uint8_t>(gen());
    return b;
}

// Writes `data` as the sample bytes of a WAV file, by sox or by libsndfile.
void writeWav(const WavCase& c, const std::string& path, const Bytes& data, const ScratchDir& dir) {
    if (c.bySox) {
        // sox gets the bytes without a header and has to be told the rate, sample type, width,
        // channels and byte order. 8-bit WAV samples are unsigned and wider ones signed, which is
        // why the encoding depends on the width.
        const std::string raw = dir / (c.name() + ".raw");
        writeBytes(raw, data);
        const std::string cmd = "sox -q -t raw -r " + std::to_string(c.rate) + " -e " +
                                (c.bits == 8 ? "unsigned" : "signed") + " -b " + std::to_string(c.bits) + " -c " +
                                std::to_string(c.channels) + " -L '" + raw + "' '" + path + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return;
    }
    SF_INFO info{};
    info.samplerate = c.rate;
    info.channels = c.channels;
    // A width other than 8 or 16 is written as 24 bits.
    info.format = SF_FORMAT_WAV | (c.bits == 8 ? SF_FORMAT_PCM_U8 : c.bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24);
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // The raw call stores the bytes without converting samples and counts in bytes, not frames, so
    // the file holds exactly the given data.
    ASSERT_EQ(sf_write_raw(f, data.data(), static_cast<sf_count_t>(data.size())), static_cast<sf_count_t>(data.size()));
    sf_close(f);
}

// A small RF64 file: ds64 with the given data size, a 16-bit stereo format
// chunk and a data chunk of 400 bytes whose 32-bit size defers to ds64.
Bytes rf64(uint64_t dataSize) {
    Bytes b;
    // Chunk names take exactly four characters, so the format chunk's name needs its trailing
    // blank.
    auto text = [&b](const char* s) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(s[i]));
    };
    auto le = [&b](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    text("RF64");
    le(0xFFFFFFFF, 4);
    text("WAVE");
    text("ds64");
    // 28 bytes follow in this chunk: three 64-bit numbers and the 32-bit table length.
    le(28, 4);
    // The sum counts the form name, the ds64 chunk with its 8-byte head (8 + 28), the format chunk
    // (8 + 16), the data chunk's head and the samples: 472 bytes, the whole file less its first 8.
    // It stays right whatever data size is passed in.
    le(4 + 36 + 24 + 8 + 400, 8);  // RIFF size
    le(dataSize, 8);
    le(100, 8);                      // sample frames
    le(0, 4);                        // no table
    text("fmt ");
    le(16, 4);
    // Each pair is a value and its width in bytes: PCM, 2 channels, 44100 frames per second,
    // 176400 bytes per second, 4 bytes per frame, 16 bits per sample. The widths add up to the 16
    // declared above.
    for (const auto& [v, n] : {std::pair{1, 2}, {2, 2}, {44100, 4}, {176400, 4}, {4, 2}, {16, 2}}) le(v, n);
    text("data");
    le(0xFFFFFFFF, 4);
    const Bytes data = noise(400, 3);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// This is glibc's count of allocated bytes for the whole process, so it is of use only as a
// difference between two moments.
size_t heapInUse() { return mallinfo2().uordblks; }

// A negative result ends the loop, a zero does not. For an AudioInputStream the chunk must
// therefore hold at least one frame, since a smaller read returns 0 each time and the loop would
// not end.
Bytes readAll(InputStream& in, int chunk = 3000) {
    Bytes all;
    Bytes b(static_cast<size_t>(chunk));
    for (int r; (r = in.read(b.data(), chunk)) >= 0;) all.insert(all.end(), b.begin(), b.begin() + r);
    return all;
}

}  // namespace

TEST(SoundSystem, WavDataBytesComeOutAsStored) {
    ScratchDir dir;
    unsigned seed = 1;
    for (const bool bySox : {true, false}) {
        for (const int channels : {1, 2}) {
            for (const int bits : {8, 16, 24}) {
                for (const int rate : {22050, 44100, 48000}) {
                    const WavCase c{bySox, channels, bits, rate};
                    // The seed changes both length and content from case to case. The first case
                    // has 1007 frames of one byte, an odd length, so a pad byte after the data
                    // would show up as one byte too many.
                    const int frames = 1000 + static_cast<int>(seed) * 7;
                    const Bytes data = noise(static_cast<size_t>(frames * channels * bits / 8), seed++);
                    const std::string path = dir / (c.name() + ".wav");
                    writeWav(c, path, data, dir);

                    const AudioFileFormat ff = AudioSystem::getAudioFileFormat(File(path));
                    EXPECT_EQ(ff.getType(), AudioFileFormat::Type::WAVE) << c.name();
                    EXPECT_EQ(ff.getFrameLength(), frames) << c.name();
                    // The byte length is that of the whole file, header included, unlike the frame
                    // length, which covers the sound alone.
                    EXPECT_EQ(ff.getByteLength(), static_cast<int>(File(path).length())) << c.name();

                    const std::shared_ptr<AudioInputStream> s = AudioSystem::getAudioInputStream(File(path));
                    const AudioFormat& f = s->getFormat();
                    EXPECT_EQ(f.getEncoding(),
                              bits == 8 ? AudioFormat::Encoding::PCM_UNSIGNED : AudioFormat::Encoding::PCM_SIGNED)
                        << c.name();
                    EXPECT_EQ(f.getSampleRate(), static_cast<float>(rate)) << c.name();
                    EXPECT_EQ(f.getFrameRate(), static_cast<float>(rate)) << c.name();
                    EXPECT_EQ(f.getSampleSizeInBits(), bits) << c.name();
                    EXPECT_EQ(f.getChannels(), channels) << c.name();
                    EXPECT_EQ(f.getFrameSize(), channels * bits / 8) << c.name();
                    EXPECT_FALSE(f.isBigEndian()) << c.name();
                    EXPECT_EQ(s->getFrameLength(), frames) << c.name();
                    // Before the first read the whole data is available, without header or
                    // padding.
                    EXPECT_EQ(s->available(), static_cast<int>(data.size())) << c.name();
                    EXPECT_EQ(readAll(*s), data) << c.name();
                    EXPECT_EQ(s->available(), 0) << c.name();
                    s->close();
                }
            }
        }
    }
}

TEST(SoundSystem, ChunksAfterTheDataAreNotData) {
    ScratchDir dir;
    const std::string path = dir / "tail.wav";
    const Bytes data = noise(4000, 99);
    writeWav(WavCase{false, 2, 16, 44100}, path, data, dir);
    Bytes file = readBytes(path);
    const Bytes chunk = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
    file.insert(file.end(), chunk.begin(), chunk.end());
    // The RIFF size has to grow by the 12 bytes of the added chunk, so that the chunk lies inside
    // the file's declared extent. It is stored at bytes 4 to 7, lowest byte first.
    const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(riff >> (8 * i));
    writeBytes(path, file);
    const std::shared_ptr<AudioInputStream> s = AudioSystem::getAudioInputStream(File(path));
    EXPECT_EQ(s->available(), 4000);
    // Frames have 4 bytes, so each request for 7 is rounded down to one frame; the end must still
    // come after 4000 bytes, not 4012.
    EXPECT_EQ(readAll(*s, 7), data);
}

TEST(SoundSystem, WhatIsNotSoundIsRefused) {
    ScratchDir dir;
    // The name ends in .wav but the content has no header, so the decision has to come from the
    // bytes.
    writeBytes(dir / "notes.wav", Bytes(5000, 'x'));
    writeBytes(dir / "empty.wav", {});
    for (const char* name : {"notes.wav", "empty.wav"}) {
        EXPECT_THROW(AudioSystem::getAudioFileFormat(File(dir / name)), UnsupportedAudioFileException) << name;
        EXPECT_THROW(AudioSystem::getAudioInputStream(File(dir / name)), UnsupportedAudioFileException) << name;
    }
    // Compressed data is refused too: its stored bytes are not PCM.
    const std::string flac = dir / "tone.flac";
    ASSERT_EQ(std::system(("sox -q -n -r 44100 -b 16 -c 1 '" + flac + "' synth 0.2 sine 300").c_str()), 0);
    EXPECT_THROW(AudioSystem::getAudioInputStream(File(flac)), UnsupportedAudioFileException);
    // A missing file is reported as missing, not as an unsupported format.
    EXPECT_THROW(AudioSystem::getAudioInputStream(File(dir / "absent.wav")), FileNotFoundException);
}

// RF64 headers whose 64-bit data size sends libsndfile's own seek far off:
// before the end, past the end, beyond what a file offset can add up to.
// Each is refused or read, and nothing of it stays open or allocated.
TEST(SoundSystem, Rf64WithOddSizesLeavesNothingBehind) {
    ScratchDir dir;
    // As signed numbers, the first five include the largest and the smallest 64-bit value, -256
    // and -1. 401 and 399 miss the true size by one byte, and 400 is correct.
    const uint64_t sizes[] = {0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF00, 0x8000000000000000, 0x4000000000000001,
                              0xFFFFFFFFFFFFFFFF, 401, 399, 400};
    for (const uint64_t size : sizes) {
        const std::string path = dir / "odd.rf64";
        writeBytes(path, rf64(size));
        // Either outcome is accepted here, so exceptions are swallowed; what counts is what
        // remains afterwards. The first route reads and closes its stream, while the second drops
        // its result unread, so the handle must also be released without a call to close.
        auto open = [&path] {
            try {
                std::shared_ptr<AudioInputStream> s = AudioSystem::getAudioInputStream(File(path));
                readAll(*s);
                s->close();
            } catch (const Exception&) {
            }
            try {
                SndfileAudioFileReader().getAudioInputStream(std::make_shared<ByteArrayInputStream>(readBytes(path)));
            } catch (const Exception&) {
            }
        };
        open();  // warm up what libsndfile keeps once per process
        // Both counts are taken after the first round, so that one-time allocations do not pass
        // for a leak.
        const size_t files = openFileCount(), heap = heapInUse();
        for (int i = 0; i < 100; ++i) open();
        EXPECT_EQ(openFileCount(), files) << std::hex << size;
        // A handle left open costs about 11 KB: 100 of them would show.
        EXPECT_LT(heapInUse(), heap + 64 * 1024) << std::hex << size;
    }
    // The plain one reads as what it holds.
    writeBytes(dir / "plain.rf64", rf64(400));
    const std::shared_ptr<AudioInputStream> s = AudioSystem::getAudioInputStream(File(dir / "plain.rf64"));
    EXPECT_EQ(readAll(*s), noise(400, 3));
}

// A seek that libsndfile's own header reading sends before the start or past
// any file offset is answered the same from a file and from a stream: the
// same RF64 headers read the same (they failed from the file as I/O errors).
TEST(SoundSystem, FileAndStreamReadTheSameOddHeaders) {
    ScratchDir dir;
    const uint64_t sizes[] = {0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF00, 0x8000000000000000, 0x4000000000000001, 401};
    for (const uint64_t size : sizes) {
        const std::string path = dir / "odd.rf64";
        writeBytes(path, rf64(size));
        const std::shared_ptr<AudioInputStream> fromFile = AudioSystem::getAudioInputStream(File(path));
        const std::shared_ptr<AudioInputStream> fromStream =
            SndfileAudioFileReader().getAudioInputStream(std::make_shared<ByteArrayInputStream>(readBytes(path)));
        // A reader may answer with a null pointer instead of an exception, so this is checked
        // before the stream is used.
        ASSERT_NE(fromStream, nullptr) << std::hex << size;
        EXPECT_EQ(fromFile->getFrameLength(), fromStream->getFrameLength()) << std::hex << size;
        EXPECT_EQ(readAll(*fromFile), readAll(*fromStream)) << std::hex << size;
    }
}

TEST(SoundSystem, OtherContainersKeepTheirByteOrder) {
    ScratchDir dir;
    const std::string aiff = dir / "tone.aiff";
    ASSERT_EQ(std::system(("sox -q -n -r 32000 -b 16 -c 2 '" + aiff + "' synth 0.1 sine 300").c_str()), 0);
    const std::shared_ptr<AudioInputStream> s = AudioSystem::getAudioInputStream(File(aiff));
    // AIFF stores the high byte first, and the stored bytes are handed out unswapped, so the
    // format has to say so.
    EXPECT_TRUE(s->getFormat().isBigEndian());
    EXPECT_EQ(s->getFormat().getSampleRate(), 32000.0f);
    EXPECT_EQ(AudioSystem::getAudioFileFormat(File(aiff)).getType(), AudioFileFormat::Type::AIFF);
    // A frame is two channels of 2 bytes.
    EXPECT_EQ(static_cast<int64_t>(readAll(*s).size()), s->getFrameLength() * 4);
}

TEST(SoundSystem, StreamFormsOfTheLibsndfileReader) {
    ScratchDir dir;
    const std::string path = dir / "s.wav";
    const Bytes data = noise(600, 5);
    writeWav(WavCase{false, 1, 16, 22050}, path, data, dir);
    SndfileAudioFileReader reader;
    ByteArrayInputStream wav(readBytes(path));
    const std::optional<AudioFileFormat> f = reader.getAudioFileFormat(wav);
    ASSERT_TRUE(f);
    // 600 bytes of 16-bit mono are 300 frames.
    EXPECT_EQ(f->getFrameLength(), 300);
    const std::shared_ptr<AudioInputStream> s =
        reader.getAudioInputStream(std::make_shared<ByteArrayInputStream>(readBytes(path)));
    EXPECT_EQ(readAll(*s), data);

    // A stream that is refused is left at its start.
    ByteArrayInputStream text(Bytes(100, 't'));
    EXPECT_THROW(reader.getAudioFileFormat(text), UnsupportedAudioFileException);
    // Looking for a header consumes bytes, so the reader has to go back; another reader can then
    // examine the same stream from its first byte.
    EXPECT_EQ(text.available(), 100);
    EXPECT_EQ(reader.getAudioFileFormat(URL::fromFile(File(path)))->getFrameLength(), 300);
}

TEST(SoundSystem, ReadersAreTriedInTurn) {
    // A scripted reader that ignores its input. All six overloads end in answer_, the stream forms
    // by way of stream_, so calls rises by one per request whatever the form. The file named below
    // is never opened by it.
    class Reader : public AudioFileReader {
    public:
        enum Answer { Absent, Refuse, Fail, Accept };
        explicit Reader(Answer a) : answer(a) {}
        std::optional<AudioFileFormat> getAudioFileFormat(InputStream&) override { return answer_(); }
        std::optional<AudioFileFormat> getAudioFileFormat(const File&) override { return answer_(); }
        std::optional<AudioFileFormat> getAudioFileFormat(const URL&) override { return answer_(); }
        std::shared_ptr<AudioInputStream> getAudioInputStream(std::shared_ptr<InputStream>) override {
            return stream_();
        }
        std::shared_ptr<AudioInputStream> getAudioInputStream(const File&) override { return stream_(); }
        std::shared_ptr<AudioInputStream> getAudioInputStream(const URL&) override { return stream_(); }
        Answer answer;
        int calls = 0;

    private:
        std::optional<AudioFileFormat> answer_() {
            ++calls;
            // Absent and Refuse are two ways to decline, by an empty result and by an exception;
            // both let the search go on to the next reader.
            if (answer == Refuse) throw UnsupportedAudioFileException("not mine");
            if (answer == Fail) throw IOException("broken disk");
            if (answer == Absent) return std::nullopt;
            return AudioFileFormat(AudioFileFormat::Type("X", "x"), AudioFormat(8000, 8, 1, true, false), 5);
        }
        std::shared_ptr<AudioInputStream> stream_() {
            if (!answer_()) return nullptr;
            return std::make_shared<AudioInputStream>(std::make_shared<ByteArrayInputStream>(Bytes(5)),
                                                      AudioFormat(8000, 8, 1, true, false), 5);
        }
    };
    auto absent = std::make_shared<Reader>(Reader::Absent);
    auto refuse = std::make_shared<Reader>(Reader::Refuse);
    auto accept = std::make_shared<Reader>(Reader::Accept);
    auto fail = std::make_shared<Reader>(Reader::Fail);
    const File any("whatever");
    EXPECT_EQ(AudioSystem::getAudioFileFormat(any, {absent, refuse, accept}).getType().toString(), "X");
    EXPECT_EQ(AudioSystem::getAudioInputStream(any, {absent, refuse, accept})->getFrameLength(), 5);
    // Two searches have run, one for the format and one for the stream, and each asked the first
    // two readers once before reaching the third.
    EXPECT_EQ(absent->calls, 2);
    EXPECT_EQ(refuse->calls, 2);
    EXPECT_THROW(AudioSystem::getAudioFileFormat(any, {absent, refuse}), UnsupportedAudioFileException);
    EXPECT_THROW(AudioSystem::getAudioInputStream(any, {}), UnsupportedAudioFileException);
    // An I/O error is not a refusal: it ends the search, although the next reader would have
    // accepted.
    EXPECT_THROW(AudioSystem::getAudioFileFormat(any, {fail, accept}), IOException);
}

TEST(AudioInputStream, HandsOutWholeFramesOnly) {
    // Frames of 6 bytes (24-bit stereo): a read of 320 gives 318; a source that
    // cuts a frame short keeps its start for the next read.
    class Dribbling : public ByteArrayInputStream {
    public:
        using ByteArrayInputStream::ByteArrayInputStream;
        // At most 7 bytes come per call, one more than a frame, so the frame boundaries drift
        // against the source's reads.
        int read(uint8_t* b, int len) override { return ByteArrayInputStream::read(b, std::min(len, 7)); }
        using ByteArrayInputStream::read;
    };
    const Bytes data = noise(63, 3);
    const AudioFormat f24(44100, 24, 2, true, false);
    AudioInputStream s(std::make_shared<ByteArrayInputStream>(data), f24, AudioSystem::NOT_SPECIFIED);
    Bytes b(320);
    // 63 bytes are ten frames and 3 bytes over; the stream hands out 60 and keeps the rest.
    EXPECT_EQ(s.read(b.data(), 320), 60);
    // There is no room for a frame, which gives 0 and not the -1 that marks the end.
    EXPECT_EQ(s.read(b.data(), 5), 0);
    EXPECT_EQ(s.read(b.data(), 320), -1);  // the 3 bytes of a cut frame are no frame
    // A single byte cannot be a whole frame of 6.
    EXPECT_THROW(s.read(), IOException);

    AudioInputStream d(std::make_shared<Dribbling>(data), f24, AudioSystem::NOT_SPECIFIED);
    EXPECT_EQ(d.read(b.data(), 60), 6);  // 7 bytes came: one frame, one byte kept
    EXPECT_EQ(d.read(b.data(), 60), 6);  // the kept byte and 7 more: one frame, two kept
    const Bytes rest = readAll(d);
    // Of the 51 bytes left after two frames, 48 make eight frames and 3 are cut off. Comparing
    // from offset 12 shows that the bytes carried between reads were neither lost nor repeated.
    EXPECT_EQ(rest.size(), 48u);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), data.begin() + 12));
}

TEST(AudioInputStream, FrameLengthBoundsReadsAndAvailable) {
    const Bytes data = noise(100, 4);
    AudioInputStream s(std::make_shared<ByteArrayInputStream>(data), AudioFormat(8000, 16, 1, true, false), 10);
    // The bound is 10 frames of 2 bytes, although the source holds 100 bytes.
    EXPECT_EQ(s.available(), 20);
    Bytes b(100);
    EXPECT_EQ(s.read(b.data(), 100), 20);
    EXPECT_EQ(s.read(b.data(), 100), -1);
    EXPECT_EQ(s.available(), 0);
    AudioInputStream bytes(std::make_shared<ByteArrayInputStream>(data), AudioFormat(8000, 8, 1, false, false), 3);
    // With frames of one byte, single-byte reads are allowed. One read and a skip cut from 10 to 2
    // use up the three frames, so the next read reports the end while the source still has data.
    EXPECT_EQ(bytes.read(), data[0]);
    EXPECT_EQ(bytes.skip(10), 2);
    EXPECT_EQ(bytes.read(), -1);
}
