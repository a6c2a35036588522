/*
 * Checks how MP3Object turns a file or folder on disk into names, play times, sizes and display
 * strings. The text helpers are tested on plain values, the private ones through a small
 * forwarding struct. The remaining tests use a fixture that copies sample audio into a scratch
 * folder, changes global settings where needed, builds an object and compares its getters.
 * Expected play times and sizes are mostly recomputed from MPEGProber and the file system rather
 * than written down. Because the settings are shared by the whole process, each fixture test
 * reloads them before and after its body.
 */
#include "Fixtures.h"
#include "input/ConfigProperties.h"
#include "input/MP3Object.h"
#include "input/MPEGProbeException.h"
#include "input/MPEGProber.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zarnv2 {
// Reaches the private text helpers of MP3Object.
struct MP3ObjectTexts {
    // These calls compile only because MP3Object grants this struct access, so its name and
    // namespace must keep matching that grant.
    static std::string roundMe(double v, int places) { return MP3Object::roundMe(v, places); }
    static std::string removeLeadingTrackNums(const std::string& s) { return MP3Object::removeLeadingTrackNums(s); }
    static std::string getDisplaySize(const std::string& path) { return MP3Object::getDisplaySize(File(path)); }
};
}  // namespace zarnv2

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

using C = ConfigProperties;

// Works in a folder of its own with the default settings, and leaves them so.
class Catalog : public ::testing::Test {
protected:
    // The members are built before this body and destroyed after the destructor's, so both reloads
    // run while the scratch folder and the working-directory guard exist. The second reload keeps
    // one test's settings out of the next.
    Catalog() { C::readConfigProps(); }
    ~Catalog() override { C::readConfigProps(); }

    // The target name may contain subfolders, as in "my_album/a.mp3". They are created first
    // because copy_file does not make missing parents. Returns the full path of the copy.
    std::string copy(const std::string& fixtureName, const std::string& as) {
        const std::string path = dir / as;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(fixture(fixtureName), path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    // Must be declared before cwd, which is initialised from its path. Destruction runs in
    // reverse, so cwd goes first.
    ScratchDir dir;
    WorkingDir cwd{dir.path()};
};

}  // namespace

TEST(MP3ObjectTexts, DisplayTime) {
    // Milliseconds are cut off, not rounded: 59999 stays at 00:59. Hours appear only from 3600000
    // on and are not padded: 3723000 ms is 3600 + 120 + 3 seconds, giving 1:02:03.
    const std::pair<int64_t, const char*> cases[] = {{0, "00:00"},         {59999, "00:59"},       {60000, "01:00"},
                                                     {3600000, "1:00:00"}, {36000000, "10:00:00"}, {3723000, "1:02:03"},
                                                     {754000, "12:34"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(MP3Object::getDisplayTime(ms), text) << ms;
}

TEST(MP3ObjectTexts, RoundMe) {
    struct Case {
        double value;
        int places;
        const char* text;
    };
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The number of decimals
    // varies: 9.999 gives "10.00" but 0.995 gives "1", so callers cannot count on a fixed width.
    const Case cases[] = {{0, 2, "0.00"},  {1, 2, "1.00"},      {2.5, 2, "2.50"},      {9.999, 2, "10.00"},
                          {0.995, 2, "1"}, {2.995, 2, "3"},     {-1.5, 1, "-1.5"},     {2.5, 0, "3"},
                          {-2.5, 0, "-3"}, {0.1875, 2, "0.19"}, {12.3456, 3, "12.346"}};
    for (const Case& c : cases) EXPECT_EQ(MP3ObjectTexts::roundMe(c.value, c.places), c.text) << c.value;
}

TEST(MP3ObjectTexts, Trimit) {
    // Text made only of separators becomes empty, and empty input comes back empty instead of
    // throwing as capitalizeAllWords does on blanks.
    const std::pair<const char*, const char*> cases[] = {{"--Song__", "Song"}, {"_-_", ""},      {"  Song  ", "Song"},
                                                         {"Song -", "Song"},   {"Song-", "Son"}, {"", ""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(MP3Object::trimit(in), out) << in;
}

TEST(MP3ObjectTexts, RemoveLeadingTrackNums) {
    // A bare number needs two digits, so "1-Song" is kept, while brackets also allow one digit.
    // Only one prefix is removed: "12-34-Song" keeps its 34. When nothing would follow the number,
    // it stays and only the blank goes.
    const std::pair<const char*, const char*> cases[] = {
        {"12-Song", "Song"},
        {"(3)Song", "Song"},
        {"(12) Song", "Song"},
        {"1-Song", "1-Song"},
        {"AB-Song", "AB-Song"},
        {"07 - Title", "Title"},
        {"01_My_Song", "My_Song"},
        {"12-34-Song", "34-Song"},
        {"\u0660\u0667-Song", "Song"},  // Arabic-Indic digits are digits too
        {"(3) ", "(3)"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(MP3ObjectTexts::removeLeadingTrackNums(in), out) << in;
}

TEST(MP3ObjectTexts, CapitalizeAllWords) {
    EXPECT_EQ(MP3Object::capitalizeAllWords("rock&roll - the_best"), "Rock&Roll - The_Best");
    EXPECT_EQ(MP3Object::capitalizeAllWords("  HELLO wORLD "), "Hello World");
    EXPECT_EQ(MP3Object::capitalizeAllWords("\u00e9cole \u00c9L\u00c8VE"), "\u00c9cole \u00c9l\u00e8ve");
    // Outer blanks are trimmed away, so blank input has no first letter to raise and throws.
    EXPECT_THROW(MP3Object::capitalizeAllWords("  "), IndexOutOfBoundsException);
}

TEST_F(Catalog, FileEntryUnderTheDefaults) {
    const std::string path = copy("cbr_info_44100_stereo", "01_my_song.mp3");
    const MP3Object o(path);
    const ProbedMPEGInfo probe = MPEGProber::probeFile(File(path));
    EXPECT_TRUE(o.isFile());
    EXPECT_EQ(o.getType(), MP3Object::TYPE_FILE);
    EXPECT_EQ(o.getFilename(), "01_my_song.mp3");
    EXPECT_EQ(o.getPath(), path);
    EXPECT_EQ(o.getPlaytimeMillis(), probe.getLength());
    EXPECT_EQ(o.getPlaytime(), "00:12");
    EXPECT_EQ(o.getBitrate(), 128);
    EXPECT_EQ(o.getSize(), MP3ObjectTexts::roundMe(static_cast<double>(std::filesystem::file_size(path)) / 1048576, 2));
    // The leading 01 is dropped, the underscore becomes a space, words are capitalised and the
    // extension goes. The 00 in front is the default CD track number, not one taken from the name.
    EXPECT_EQ(o.getDisplayString(), "00-My Song");
    EXPECT_EQ(o.getSuffix(), "");
    EXPECT_EQ(o.getTrackname(), std::nullopt);

    EXPECT_EQ(MP3Object(copy("cbr_notag_44100_mono", "a.mp3")).getDisplayString(), "00-A");
}

TEST_F(Catalog, SizeTexts) {
    writeBytes(dir / "one", std::vector<uint8_t>(1048576));
    writeBytes(dir / "none", {});
    EXPECT_EQ(MP3ObjectTexts::getDisplaySize(dir / "one"), "1.00");
    EXPECT_EQ(MP3ObjectTexts::getDisplaySize(dir / "none"), "0.00");
}

TEST_F(Catalog, DecorationsAndTrackNumbers) {
    // Set before the object is built, so that its constructor already sees these settings.
    C::setBoolean(C::ADD_PLAYTIME, true);
    C::setBoolean(C::ADD_SIZE, true);
    C::setBoolean(C::ADD_BITRATE, true);
    C::setBoolean(C::ADDFOLDTRACKNUMS, true);
    MP3Object o(copy("cbr_info_44100_stereo", "(4) the_song.mp3"));
    const std::string suffix = " [" + o.getSize() + "MB][00:12] [128kbps]";
    EXPECT_EQ(o.getSuffix(), suffix);
    EXPECT_EQ(o.getDisplayString(), "00-00-The Song" + suffix);
    o.setCDTrackNum("07");
    o.setFolderTrackNum("02");
    // The folder number comes first and the CD number second, whatever the order of the setter
    // calls.
    EXPECT_EQ(o.getDisplayString(), "02-07-The Song" + suffix);
    o.setRemoveLeadingTrackNum(false);
    // Turning the removal off brings the (4) back, so the text is built again from the file name
    // rather than from the earlier display string.
    EXPECT_EQ(o.getDisplayString(), "02-07-(4) The Song" + suffix);
    // Replaces the whole text, numbers and suffix included.
    o.setDisplayString("x");
    EXPECT_EQ(o.getDisplayString(), "x");
}

TEST_F(Catalog, Id3Names) {
    C::setBoolean(C::USE_ID3, true);
    MP3Object o(copy("id3v1_44100_stereo", "tagged.mp3"));
    EXPECT_EQ(o.getID3Trackname(), "Song Title");
    EXPECT_EQ(o.getID3Artist(), "The Artist");
    EXPECT_EQ(o.getDisplayString(), "00-Song Title");
    o.setID3Format(MP3Object::ID3_SONG_ARTIST);
    EXPECT_EQ(o.getDisplayString(), "00-Song Title-The Artist");
    o.setID3Format(MP3Object::ID3_ARTIST_SONG);
    EXPECT_EQ(o.getDisplayString(), "00-The Artist-Song Title");
    o.setID3Format(7);
    // A format outside the known ones falls back to the file name with its extension kept.
    // Switching ID3 off, below, drops the extension.
    EXPECT_EQ(o.getDisplayString(), "00-Tagged.mp3");
    o.setUseID3(false);
    EXPECT_EQ(o.getDisplayString(), "00-Tagged");
    EXPECT_NE(o.toString().find("TRACKNUM=7 | "), std::string::npos);

    // Without a tag both names become "???" and stay so.
    MP3Object untagged(copy("cbr_notag_44100_mono", "plain.mp3"));
    EXPECT_EQ(untagged.getDisplayString(), "00-???");
    EXPECT_EQ(untagged.getID3Trackname(), "???");
    EXPECT_EQ(untagged.getID3Artist(), "???");
}

TEST_F(Catalog, FailuresPrintTheErrorLineAndPassOn) {
    // The audio is a valid fixture, so only the name can fail: without its extension nothing is
    // left, and the exception is the one capitalizeAllWords throws on blank text.
    const std::string dotOnly = copy("cbr_notag_44100_mono", ".mp3");
    writeBytes(dir / "text.mp3", std::vector<uint8_t>(5000, 'x'));
    struct Case {
        std::string path;
        const char* type;
    };
    for (const Case& c : {Case{dotOnly, "IndexOutOfBoundsException"}, Case{dir / "text.mp3", "MPEGProbeException"},
                          Case{dir / "absent.mp3", "FileNotFoundException"}}) {
        ::testing::internal::CaptureStdout();
        // ADD_FAILURE catches a constructor that returns normally. Catching the base type lets one
        // loop check three exception classes by typeName.
        try {
            MP3Object o(c.path);
            ADD_FAILURE() << c.path;
        } catch (const Throwable& t) {
            EXPECT_STREQ(t.typeName(), c.type) << c.path;
        }
        // Also ends the capture, which must happen before the next pass starts another one.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  Error reading MP3/dir: " + c.path + "\n");
    }
}

TEST_F(Catalog, FolderEntrySumsItsMp3Files) {
    const std::string folder = dir / "my_album";
    const std::string a = copy("cbr_info_44100_stereo", "my_album/a.mp3");
    const std::string b = copy("vbr_xing_44100_stereo", "my_album/B.MP3");
    // Holds real MPEG audio, so it is the extension that keeps it out of the sums. The next copy
    // sits in a subfolder whose name ends in .mp3, showing that neither the folder nor its content
    // is counted. The broken file is skipped without failing the whole folder.
    copy("cbr_notag_44100_mono", "my_album/not_mp3.wav");
    copy("cbr_notag_44100_mono", "my_album/sub.mp3/inner.mp3");
    writeBytes(folder + "/broken.mp3", std::vector<uint8_t>(3000, 0));

    const MP3Object o(folder);
    EXPECT_TRUE(o.isDir());
    EXPECT_EQ(o.getFilename(), "my_album");
    const int64_t ms = MPEGProber::probeFile(File(a)).getLength() + MPEGProber::probeFile(File(b)).getLength();
    EXPECT_EQ(o.getPlaytimeMillis(), ms);
    EXPECT_EQ(o.getPlaytime(), MP3Object::getDisplayTime(ms));
    // Bytes are added before rounding. Rounding each file first could differ: 0.004 and 0.004 MB
    // would give 0.00 instead of 0.01.
    const double mb = static_cast<double>(std::filesystem::file_size(a) + std::filesystem::file_size(b)) / 1048576;
    EXPECT_EQ(o.getSize(), MP3ObjectTexts::roundMe(mb, 2));
    EXPECT_EQ(o.getBitrate(), 0);
    EXPECT_EQ(o.getDisplayString(), "MY ALBUM");
    EXPECT_EQ(o.toString(), "FILENAME=my_album | DIR | SIZE=" + o.getSize() + " | PLAYTIME=" + o.getPlaytime() +
                                " | DISPLAYSTRING=MY ALBUM | ");

    C::setBoolean(C::ADD_TIME_TO_DIRS, true);
    C::setBoolean(C::ADD_COUNT_TO_DIRS, true);
    C::setBoolean(C::ADD_FOLDER_NUMBERS, true);
    C::setBoolean(C::ADD_PREFIX_TO_DIRS, true);
    C::set(C::DIR_PREFIX, std::string("> "));
    C::setBoolean(C::CAP_DIR_NAMES, false);
    const MP3Object decorated(folder);
    // With capitals off the name keeps its case, yet its underscore still becomes a space. The
    // prefix stands before the folder number, and size and time follow the name.
    EXPECT_EQ(decorated.getDisplayString(), "> [00]my album [" + o.getSize() + "][" + o.getPlaytime() + "]");
}

// A folder with nothing to add up yields zero values instead of an exception.
TEST_F(Catalog, EmptyFolder) {
    std::filesystem::create_directory(dir / "empty");
    const MP3Object o(dir / "empty");
    EXPECT_EQ(o.getSize(), "0.00");
    EXPECT_EQ(o.getPlaytimeMillis(), 0);
    EXPECT_EQ(o.getPlaytime(), "00:00");
}

TEST_F(Catalog, DiagnosticMain) {
    EXPECT_THROW(MP3Object::main({}), IndexOutOfBoundsException);
    const std::string path = copy("cbr_notag_44100_mono", "x.mp3");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(MP3Object::main({path}), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 2), "0\n");
    // The leading newline ties x.mp3 to the start of a line. Searching instead of comparing
    // everything leaves the text before and after this block free to vary.
    EXPECT_NE(out.find("\nx.mp3\nnull\n00:02\n" + path + "\nTOSTRING:\nin toString()\nFILENAME=x.mp3 | MP3 | "),
              std::string::npos)
        << out;
}
