/*
 * Checks the program-wide settings table and the sorted writer behind its file. The table is
 * static and shared by all tests, while its file has a relative path, so the fixture moves into a
 * fresh folder and readConfigProps then loads from there. Three outcomes are told apart: no file
 * gives the defaults and an attempt to save them, a readable file gives its own entries alone, and
 * an unreadable one gives a message and an empty table. The OrderedProperties tests work on memory
 * streams and need no folder.
 */
#include "input/ConfigProperties.h"
#include "input/OrderedProperties.h"
#include "platform/FileStreams.h"
#include "support/ProcessMemory.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

using C = ConfigProperties;

// The path is resolved against the working directory at each use. Whether a folder called "null"
// exists there decides if the defaults can be saved, so tests create it or leave it out on
// purpose.
const std::string kDefaultsFile = "null/config.properties";

// Lines are cut at '\n' only, so a '\r' would stay in the text, and a final line end adds no empty
// entry.
std::vector<std::string> linesOf(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::stringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "#" and "Tue Mar 05 14:07:09 CET 2024": weekday, month, day, time, zone, year.
bool isDateLine(const std::string& line) {
    // The date depends on clock and time zone, so only its shape is checked. The comment sign
    // belongs to the first word, as in "#Tue". If words are missing, the strings left empty fail
    // on length; the last test refuses a seventh word.
    std::istringstream in(line);
    std::string weekday, month, day, time, zone, year, more;
    in >> weekday >> month >> day >> time >> zone >> year;
    // In a shape, A stands for a capital, a for a small letter and 9 for a digit; other characters
    // stand for themselves.
    const auto shaped = [](const std::string& s, const std::string& shape) {
        if (s.size() != shape.size()) return false;
        for (size_t i = 0; i < s.size(); ++i) {
            // The casts matter because these functions are undefined for a negative char.
            const bool ok = shape[i] == 'A'   ? std::isupper(static_cast<unsigned char>(s[i]))
                            : shape[i] == 'a' ? std::islower(static_cast<unsigned char>(s[i]))
                            : shape[i] == '9' ? std::isdigit(static_cast<unsigned char>(s[i]))
                                              : s[i] == shape[i];
            if (!ok) return false;
        }
        return true;
    };
    return shaped(weekday, "#Aaa") && shaped(month, "Aaa") && shaped(day, "99") && shaped(time, "99:99:99") &&
           !zone.empty() && shaped(year, "9999") && !(in >> more);
}

std::vector<std::string> stored(const OrderedProperties& p) {
    ByteArrayOutputStream out;
    p.store(out, "Header");
    return linesOf(out.toByteArray());
}

// Each test works in a folder of its own, which it makes the working directory,
// and reloads the settings there; it leaves the defaults behind for the tests after it.
class Settings : public ::testing::Test {
protected:
    // This body runs before the members are destroyed, so the working directory is still the
    // scratch folder. Removing "null" first makes the reload find no file and fall back to the
    // defaults; otherwise the next test would start with this one's settings.
    ~Settings() override {
        std::filesystem::remove_all("null");
        C::readConfigProps();
    }
    // The order matters: cwd needs the path of dir, and being declared later it is destroyed
    // first.
    ScratchDir dir;
    WorkingDir cwd{dir.path()};
};

}  // namespace

// USE_ID3, ADD_PLAYTIME and LAUNCH_CDI_SITE have no default at all: getBoolean answers false for
// an absent key, while get answers nullopt. DIR_PREFIX does have one, the empty text.
TEST_F(Settings, DefaultsWhenTheFileIsAbsent) {
    C::readConfigProps();
    EXPECT_TRUE(C::getBoolean(C::ID3_TRACKNAME));
    EXPECT_TRUE(C::getBoolean(C::REMOVE_LEADING_TRACK));
    EXPECT_FALSE(C::getBoolean(C::USE_ID3));
    EXPECT_FALSE(C::getBoolean(C::ADD_PLAYTIME));
    EXPECT_FALSE(C::debug());
    EXPECT_EQ(C::get(C::DIR_PREFIX), "");
    EXPECT_EQ(C::get(C::OUTFILE), "mp3cd");
    EXPECT_EQ(C::get(C::FOLDER_NUMBER_START), "1");
    EXPECT_EQ(C::get(C::OUTPUTDIR), std::filesystem::current_path().string());
    EXPECT_EQ(C::get(C::LAUNCH_CDI_SITE), std::nullopt);
    // No folder named "null": the save fails without a word and creates nothing.
    EXPECT_FALSE(std::filesystem::exists("null"));
}

// Case is ignored but blanks are not trimmed, so "true " counts as false. Setting nullopt stores
// an empty text instead of removing the key, which is why get then returns "" and not nullopt.
TEST_F(Settings, GetBooleanIsTrueOnlyForTrueInAnyCase) {
    C::readConfigProps();
    const std::pair<const char*, bool> cases[] = {{"true", true},   {"TRUE", true},   {"True", true}, {"tRuE", true},
                                                  {"yes", false},   {"1", false},     {"on", false},  {"true ", false},
                                                  {" true", false}, {"truth", false}, {"", false}};
    for (const auto& [value, expected] : cases) {
        C::set("SOME_KEY", std::string(value));
        EXPECT_EQ(C::getBoolean("SOME_KEY"), expected) << '"' << value << '"';
    }
    EXPECT_FALSE(C::getBoolean("NEVER_SET"));
    C::set("SOME_KEY", std::nullopt);
    EXPECT_EQ(C::get("SOME_KEY"), "");
    C::setBoolean("SOME_KEY", true);
    EXPECT_EQ(C::get("SOME_KEY"), "true");
}

TEST_F(Settings, FolderNamedNullGetsTheDefaultsFileThenIsRead) {
    std::filesystem::create_directory("null");
    C::readConfigProps();
    const std::vector<uint8_t> first = readBytes(kDefaultsFile);
    const std::vector<std::string> lines = linesOf(first);
    // Two comment lines and 17 settings.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "#PLEXO Config Properties");
    EXPECT_TRUE(isDateLine(lines[1])) << lines[1];
    const std::vector<std::string> rest(lines.begin() + 2, lines.end());
    const std::vector<std::string> expected = {"ADDTRACKNUMS=true",
                                               "CAP_DIR_NAMES=true",
                                               "CONVERT_UNDERSCORE_TO_SPACE=true",
                                               "DIR_PREFIX=",
                                               "FOLDER_NUMBER_START=1",
                                               "ID3_TRACKNAME=true",
                                               "INDENT=true",
                                               "MP3DIR=",
                                               "OUTFILE=mp3cd",
                                               "OUTPUTCDI=true",
                                               "OUTPUTCDR=true",
                                               "OUTPUTDIR=" + std::filesystem::current_path().string(),
                                               "OUTPUTHTML=true",
                                               "OUTPUTTXT=true",
                                               "REMOVE_LEADING_TRACK=true",
                                               "SHOW_SPLASH=true",
                                               "UPDATE_CHECK=true"};
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\r'), 0);

    // A later run loads the file and writes nothing.
    std::vector<uint8_t> edited = first;
    // The additions cover a value in mixed case, a comment and blanks around the equals sign.
    // Comparing the bytes after the reload shows that loading does not rewrite the file, which
    // would lose the comment.
    const std::string more = "USE_ID3=True\n# a comment\nADD_SIZE = true\n";
    edited.insert(edited.end(), more.begin(), more.end());
    writeBytes(kDefaultsFile, edited);
    C::readConfigProps();
    EXPECT_EQ(readBytes(kDefaultsFile), edited);
    EXPECT_TRUE(C::getBoolean(C::USE_ID3));
    EXPECT_TRUE(C::getBoolean(C::ADD_SIZE));
    EXPECT_TRUE(C::getBoolean(C::ID3_TRACKNAME));

    C::set(C::ADD_BITRATE, std::string("true"));
    C::save();
    // A save sorts by character code, where T comes before the underscore, so ADD_BITRATE lands
    // behind ADDTRACKNUMS.
    EXPECT_EQ(linesOf(readBytes(kDefaultsFile))[2], "ADDTRACKNUMS=true");
    EXPECT_EQ(linesOf(readBytes(kDefaultsFile))[3], "ADD_BITRATE=true");
}

// A settings file of 40 MB is read one line at a time: the reader's peak
// memory stays far below the file's size (it once held the whole file as
// 32-bit characters and then a copy in lines: 1.7 GB for 100 MB).
TEST_F(Settings, LargeFileIsReadLineByLine) {
    std::filesystem::create_directory("null");
    {
        // The inner block closes the stream, so everything is on disk before the size is checked
        // and the file is read.
        std::ofstream f(kDefaultsFile, std::ios::binary);
        // Each comment line has 2 + 98 + 1 = 101 bytes, so 400000 of them make 40.4 million.
        const std::string comment = "# " + std::string(98, 'c') + "\n";
        for (int i = 0; i < 400000; ++i) {
            f << comment;
            // Every 400th line is followed by a setting that alternates between true and false.
            // Some of these end in a lone '\r', which must count as a line end, or the comment
            // after it would become part of the value.
            if (i % 400 == 0) f << "ADD_SIZE=" << (i % 800 == 0 ? "true" : "false") << (i % 3 == 0 ? "\r\n" : "\r");
        }
        f << "USE_ID3=true";  // the last line, without a line end
    }
    ASSERT_GT(std::filesystem::file_size(kDefaultsFile), 40000000u);
    // Resetting the peak keeps memory used by earlier tests or by writing the file out of the
    // measurement. The limit is in KB: 16 * 1024 is 16 MB, well under the 40 MB file.
    resetPeakKb();
    const long before = statusKb("VmRSS:");
    C::readConfigProps();
    EXPECT_LT(statusKb("VmHWM:") - before, 16 * 1024) << "KB more at the peak";
    EXPECT_TRUE(C::getBoolean(C::USE_ID3));
    EXPECT_FALSE(C::getBoolean(C::ADD_SIZE));  // the last of them: 399600 % 800 != 0
    EXPECT_EQ(C::get(C::ID3_TRACKNAME), std::nullopt);  // a file that exists gets no defaults
}

TEST_F(Settings, UnreadableFileIsReportedAndLeavesNoDefaults) {
    std::filesystem::create_directories(kDefaultsFile);  // a folder where the file should be
    // If this test runs alone, the table has not been loaded yet; doing it before the capture
    // starts keeps a message from that first load out of the text compared below.
    C::debug();                                          // the first use, which loads the table once
    ::testing::internal::CaptureStdout();
    C::readConfigProps();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "File error - unable to load " + kDefaultsFile + "\n");
    EXPECT_EQ(C::get(C::ID3_TRACKNAME), std::nullopt);
    EXPECT_FALSE(C::getBoolean(C::ID3_TRACKNAME));
}

// Each thread must see the default true, so none may read the table while it is still being
// filled. If other tests ran before, the threads find the defaults their cleanup left. All threads
// are joined before the counter is read.
TEST_F(Settings, FirstUseFromManyThreadsLoadsOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> seen{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&seen] {
            if (C::getBoolean(C::ID3_TRACKNAME)) ++seen;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(seen.load(), 8);
}

// A key that is a prefix of another comes first. Only the low byte of a character is written, so
// U+0141 becomes 0x41, the letter A, and the signs =:#! go out without a backslash. Of the
// characters used here, only the backslash is escaped.
TEST(OrderedProperties, StoreSortsAndDoublesBackslashes) {
    OrderedProperties p;
    p.setProperty("ADD_BITRATE", "x");
    p.setProperty("ADDTRACKNUMS", "y");
    p.setProperty("ADD", "prefix first");
    p.setProperty("OUTPUTDIR", "C:\\Audio\\Work");
    p.setProperty("NAME", "\u0141=:#!");
    const std::vector<std::string> lines = stored(p);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "#Header");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"ADD=prefix first", "ADDTRACKNUMS=y", "ADD_BITRATE=x", "NAME=A=:#!",
                                        "OUTPUTDIR=C:\\\\Audio\\\\Work"}));

    // Read back, the doubled backslashes are single again.
    ByteArrayOutputStream out;
    // The helper returns lines only, so the table is stored a second time to get the bytes for
    // loading.
    p.store(out, "Header");
    ByteArrayInputStream in(out.toByteArray());
    Properties back;
    back.load(in);
    EXPECT_EQ(back.getProperty("OUTPUTDIR"), "C:\\Audio\\Work");
    EXPECT_EQ(back.getProperty("ADD"), "prefix first");
    EXPECT_EQ(back.size(), 5u);
}

TEST(OrderedProperties, EmptyTableWritesTheTwoCommentLines) {
    OrderedProperties p;
    EXPECT_EQ(stored(p).size(), 2u);
}

// store closes the stream it is given, exactly once, so a caller cannot go on writing to it
// afterwards.
TEST(OrderedProperties, StoreClosesItsStream) {
    class Watched : public ByteArrayOutputStream {
    public:
        void close() override { ++closes; }
        int closes = 0;
    };
    OrderedProperties p;
    Watched out;
    p.store(out, "h");
    EXPECT_EQ(out.closes, 1);
}
