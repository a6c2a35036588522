/*
 * Checks reading and writing of the 128-byte tag at the end of an MP3 file. For reading, the tests
 * lay out a block byte by byte, write it to a scratch file and compare the parsed fields. For
 * writing, they store a tag, look at the raw bytes and read it back. The cases centre on byte 125,
 * which decides whether byte 126 is a track number or the end of the comment, and on how long or
 * non-Latin texts are cut.
 */
#include "Fixtures.h"
#include "input/ID3Tagger.h"
#include "platform/Throwable.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

using Bytes = std::vector<uint8_t>;

// A tag block with the given bytes put in at their positions.
Bytes tagBlock(std::initializer_list<std::pair<int, std::string>> fields) {
    // Zero filling leaves fields that are not given empty, and byte 125 at 0. Texts are copied
    // without a length check, so position plus length must stay within 128.
    Bytes b(128, 0);
    b[0] = 'T';
    b[1] = 'A';
    b[2] = 'G';
    for (const auto& [at, text] : fields) std::copy(text.begin(), text.end(), b.begin() + at);
    return b;
}

// The left side is taken by value, so the callers' vectors stay unchanged and calls can be
// chained.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(ID3Tagger, ReadsTheLastBlock) {
    ScratchDir dir;
    const std::string path = dir / "a.mp3";
    // The 500 bytes in front make sure the block is located from the end of the file. The spaces
    // and the control byte around the texts must be trimmed off at both ends.
    writeBytes(path, Bytes(500, 0x11) + tagBlock({{3, "  Song\x01"},
                                                  {33, "Artist   "},
                                                  {63, "Album"},
                                                  {93, "1999"},
                                                  {97, "Comment"},
                                                  {126, "\x0C"},
                                                  {127, "\x11"}}));
    const std::optional<ID3Tag> t = ID3Tagger::readTag(File(path));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getSong(), "Song");
    EXPECT_EQ(t->getArtist(), "Artist");
    EXPECT_EQ(t->getAlbum(), "Album");
    EXPECT_EQ(t->getYear(), "1999");
    EXPECT_EQ(t->getComment(), "Comment");
    EXPECT_EQ(t->getTrack(), 12);
    EXPECT_EQ(t->getGenreID(), 17);
}

TEST(ID3Tagger, TrackCommentAndGenreBytes) {
    ScratchDir dir;
    const std::string path = dir / "t.mp3";
    struct Case {
        Bytes block;
        int track;
        int genre;
        std::string comment;
    };
    const std::string c30(30, 'c');
    // Numbers are read as signed bytes: 0xC8 is 200 - 256 = -56, 0xFF is -1 and 0x80 is -128. The
    // comment starts at 97, so 28 characters end at byte 124 and leave 125 zero, while 30
    // characters fill 125 and 126.
    const Case cases[] = {
        // Byte 125 = 0: byte 126 is the track, signed; the comment has 28 bytes.
        {tagBlock({{97, c30.substr(0, 28)}, {126, "\xC8"}, {127, "\xFF"}}), -56, -1, c30.substr(0, 28)},
        {tagBlock({{97, c30.substr(0, 28)}}), 0, 0, c30.substr(0, 28)},
        // Byte 125 is not 0: no track, the comment has 30 bytes.
        {tagBlock({{97, c30}, {127, "\x80"}}), 0, -128, c30},
    };
    for (const Case& c : cases) {
        writeBytes(path, c.block);  // exactly 128 bytes
        const std::optional<ID3Tag> t = ID3Tagger::readTag(File(path));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->getTrack(), c.track);
        EXPECT_EQ(t->getGenreID(), c.genre);
        EXPECT_EQ(t->getComment(), c.comment);
    }
}

TEST(ID3Tagger, NoTag) {
    ScratchDir dir;
    const std::string path = dir / "n.mp3";
    const Bytes block = tagBlock({});
    // One byte short of a block, although it starts with the right letters.
    writeBytes(path, Bytes(block.begin(), block.begin() + 127));
    EXPECT_FALSE(ID3Tagger::readTag(File(path)));
    writeBytes(path, Bytes(1000, 0));
    EXPECT_FALSE(ID3Tagger::readTag(File(path)));
    // The message has to be checked too: it holds the bare file name, not the path.
    try {
        ID3Tagger::readTag(File(dir / "missing.mp3"));
        FAIL();
    } catch (const FileNotFoundException& e) {
        EXPECT_EQ(e.getMessage(), "missing.mp3");
    }
    EXPECT_THROW(ID3Tagger::writeTag(File(dir / "missing.mp3"), ID3Tag()), FileNotFoundException);
}

TEST(ID3Tagger, WorkedExampleOfWriting) {
    ScratchDir dir;
    const std::string path = dir / "w.mp3";
    writeBytes(path, Bytes(1000, 0x33));
    ID3Tag tag;
    tag.setSong("Abc");
    tag.setTrack(7);
    tag.setGenreID(17);
    EXPECT_TRUE(ID3Tagger::writeTag(File(path), tag));
    const Bytes all = readBytes(path);
    ASSERT_EQ(all.size(), 1128u);
    // After "TAG" and "Abc" come 27 unused song bytes, 30 for the artist, 30 for the album, 4 for
    // the year and 28 for the comment. With the zero at 125, the track and the genre that makes 3
    // + 3 + 119 + 3 = 128.
    const Bytes expected = Bytes{'T', 'A', 'G', 'A', 'b', 'c'} + Bytes(27 + 30 + 30 + 4 + 28, 0) + Bytes{0, 7, 0x11};
    EXPECT_EQ(Bytes(all.begin() + 1000, all.end()), expected);
    const std::optional<ID3Tag> back = ID3Tagger::readTag(File(path));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getSong(), "Abc");
    EXPECT_EQ(back->getTrack(), 7);
    EXPECT_EQ(back->getGenreID(), 17);
    EXPECT_EQ(back->getArtist(), "");
    EXPECT_EQ(back->getComment(), "");
}

TEST(ID3Tagger, RewritingKeepsTheLengthAndCutsTheComment) {
    ScratchDir dir;
    const std::string path = dir / "r.mp3";
    writeBytes(path, Bytes(300, 0x44));
    const std::string comment35(35, 'x');
    ID3Tag tag;
    tag.setComment(comment35);
    EXPECT_EQ(tag.getComment().size(), 30u);
    ID3Tagger::writeTag(File(path), tag);
    EXPECT_EQ(readBytes(path).size(), 428u);
    // Without a track number all 30 characters reach the file.
    EXPECT_EQ(ID3Tagger::readTag(File(path))->getComment(), std::string(30, 'x'));

    // A track needs bytes 125 and 126, so the stored comment shrinks from 30 to 28 characters.
    tag.setTrack(3);
    tag.setGenreID(-1);
    ID3Tagger::writeTag(File(path), tag);
    const Bytes all = readBytes(path);
    // Still 300 + 128: the second write replaced the block instead of adding another.
    ASSERT_EQ(all.size(), 428u);
    EXPECT_EQ(all[427], 0xFF);
    const std::optional<ID3Tag> back = ID3Tagger::readTag(File(path));
    EXPECT_EQ(back->getComment(), std::string(28, 'x'));
    EXPECT_EQ(back->getTrack(), 3);
    EXPECT_EQ(back->getGenreID(), -1);
}

TEST(ID3Tagger, TextsAreIso8859_1) {
    ScratchDir dir;
    const std::string path = dir / "l.mp3";
    writeBytes(path, Bytes(10, 0));
    ID3Tag tag;
    tag.setArtist("Caf\u00e9 \u0141ove");  // é fits in a byte; Ł keeps its low 8 bits (0x41)
    ID3Tagger::writeTag(File(path), tag);
    const Bytes all = readBytes(path);
    // Offsets count characters, not UTF-8 bytes: 10 bytes of file, 33 to the artist field, then
    // character 3.
    EXPECT_EQ(all[10 + 33 + 3], 0xE9);
    EXPECT_EQ(all[10 + 33 + 5], 0x41);
    EXPECT_EQ(ID3Tagger::readTag(File(path))->getArtist(), "Caf\u00e9 Aove");
}

TEST(ID3Tag, SettersLimitTheFields) {
    ID3Tag t;
    t.setSong(std::string(40, 's'));
    t.setYear("20011");
    // 32 characters go in and 30 stay. They take 31 bytes, because the first one needs two in
    // UTF-8.
    t.setAlbum("\u00e9" + std::string(31, 'a'));
    // Values above 255 are capped, whereas -7 below is kept as it is.
    t.setGenreID(300);
    EXPECT_EQ(t.getSong(), std::string(30, 's'));
    EXPECT_EQ(t.getYear(), "2001");
    EXPECT_EQ(t.getAlbum(), "\u00e9" + std::string(29, 'a'));  // 30 characters, not bytes
    EXPECT_EQ(t.getGenreID(), 255);
    t.setGenreID(-7);
    EXPECT_EQ(t.getGenreID(), -7);
}

TEST(ID3Tagger, TagWrittenByLame) {
    // This tag comes from another program, so the layout is checked independently of writeTag.
    const std::optional<ID3Tag> t = ID3Tagger::readTag(File(fixture("id3v1_44100_stereo")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->getSong(), "Song Title");
    EXPECT_EQ(t->getArtist(), "The Artist");
    EXPECT_EQ(t->getAlbum(), "An Album");
    EXPECT_EQ(t->getYear(), "2001");
    EXPECT_EQ(t->getComment(), "A comment");
    EXPECT_EQ(t->getTrack(), 7);
    EXPECT_EQ(t->getGenreID(), 17);
    EXPECT_FALSE(ID3Tagger::readTag(File(fixture("id3v2_44100_stereo"))));
}
