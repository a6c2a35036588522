/*
 * Runs manifest reading and the check for a newer version against small files written to a
 * temporary directory, and compares the printed text as well as the results. The version numbers
 * and the home directory are static, so they outlive a test. Tests that depend on them therefore
 * first load a manifest with 1.4. A failed read leaves the older values in place, and several
 * expectations build on that. Output is captured around the call under test, and a capture has to
 * be fetched before the same stream can be captured again.
 */
#include "input/CurrentVersion.h"
#include "input/ResourceStrings.h"
#include "platform/URL.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before a test reads it. Binary mode keeps the line ends as given.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A program file "prog" in `dir` with the manifest text beside it.
std::string program(const TempDir& dir, const std::string& manifest) {
    writeText(dir.file("prog"), "");
    writeText(dir.file("prog.manifest"), manifest);
    return dir.file("prog");
}

// Reads `manifest` as the running program's and returns what went to standard error.
std::string readManifestOf(const TempDir& dir, const std::string& manifest) {
    const std::string p = program(dir, manifest);
    testing::internal::CaptureStderr();
    // The second argument is the directory for bare program names. The path here already has a
    // directory, so "/elsewhere" must not show up as the home directory.
    CurrentVersion::readManifest(p, "/elsewhere");
    return testing::internal::GetCapturedStderr();
}

std::string messages(const char* key) { return ResourceStrings::get(key); }

}  // namespace

TEST(CurrentVersionManifest, SetsVersionAndHomeDirectory) {
    TempDir dir;
    // This manifest spells "Minor-Version" and the later ones "Minor-version"; both are accepted.
    EXPECT_EQ(readManifestOf(dir, "Manifest-Version: 1.0\nMajor-Version: 1\nMinor-Version: 4\n"), "");
    EXPECT_EQ(CurrentVersion::getVersionString(), "1.4");
    EXPECT_EQ(CurrentVersion::getPlexoHomeDir(), dir.path());
}

TEST(CurrentVersionManifest, BareNameIsTakenInTheWorkingDirectory) {
    TempDir dir;
    program(dir, "Major-Version: 3\nMinor-version: 7\n");
    testing::internal::CaptureStderr();
    // A name without a directory is looked up in the second argument, which then becomes the home
    // directory.
    CurrentVersion::readManifest("prog", dir.path());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CurrentVersion::getPlexoHomeDir(), dir.path());
    EXPECT_EQ(CurrentVersion::getVersionString(), "3.7");
}

TEST(CurrentVersionManifest, FailuresPrintTheirStackAndKeepWhatWasSet) {
    TempDir dir, other;
    // Sets the starting point 1.4 that the first row of the table builds on.
    ASSERT_EQ(readManifestOf(dir, "Major-Version: 1\nMinor-version: 4\n"), "");
    struct Case {
        std::string manifest;
        std::string version;
        std::string error;
    };
    // The order of the rows matters, since each starts from what the one before left. From 1.4,
    // major 2 is stored before minor "x" fails, which gives 2.4. Then 5 is stored and the absent
    // minor fails, giving 5.4. With "abc" the major fails first, so the 9 is not taken and 5.4
    // stays.
    const Case cases[] = {
        {"Major-Version: 2\nMinor-version: x\n", "2.4", "NumberFormatException"},
        {"Major-Version: 5\n", "5.4", "NumberFormatException"},
        {"Major-Version: abc\nMinor-version: 9\n", "5.4", "NumberFormatException"},
        {"not a header\n", "5.4", "IOException"},
    };
    for (const Case& c : cases) {
        // Searches for the exception's name because the printed stack surrounds it.
        EXPECT_NE(readManifestOf(dir, c.manifest).find(c.error), std::string::npos) << c.manifest;
        EXPECT_EQ(CurrentVersion::getVersionString(), c.version) << c.manifest;
    }
    // No archive at all: the home directory is still taken from the path.
    testing::internal::CaptureStderr();
    // Uses a second directory, so that a home directory left over from the earlier reads can't
    // pass for the new one.
    CurrentVersion::readManifest(other.file("gone"), "/elsewhere");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("FileNotFoundException"), std::string::npos);
    EXPECT_EQ(CurrentVersion::getPlexoHomeDir(), other.path());
    EXPECT_EQ(CurrentVersion::getVersionString(), "5.4");
}

TEST(CurrentVersionCheck, ComparesWithTheServersVersion) {
    TempDir dir;
    ASSERT_EQ(readManifestOf(dir, "Major-Version: 1\nMinor-version: 4\n"), "");
    // The progress text has no line end of its own. When a newer version is found it is the whole
    // output; otherwise the outcome follows on the same line.
    const std::string checking = messages("CHECKING") + ".....";
    const std::string none = checking + messages("NO_NEW_VERSION") + "\n";
    const std::string failed = checking + messages("NO_CHECK_VERSION") + "\n";
    struct Case {
        std::string file;
        std::optional<std::string> result;
        std::string out;
    };
    // The major numbers are compared first, and the minor ones count when the majors are equal:
    // 2.0 is newer than 1.4, while 0.9 is not. A newer or equal major still needs a readable minor
    // number, because the result is built from both; an older one settles the matter before the
    // minor is parsed.
    const Case cases[] = {
        {"plexo.major.version=1\nplexo.minor.version=5\n", "1.5", checking},
        {"plexo.major.version=2\nplexo.minor.version=0\n", "2.0", checking},
        {"plexo.major.version=1\nplexo.minor.version=4\n", std::nullopt, none},
        {"plexo.major.version=0\nplexo.minor.version=9\n", std::nullopt, none},
        {"plexo.major.version=1\nplexo.minor.version=3\n", std::nullopt, none},
        {"plexo.major.version=abc\nplexo.minor.version=5\n", std::nullopt, failed},
        {"plexo.major.version=1\nplexo.minor.version=five\n", std::nullopt, failed},
        {"plexo.minor.version=5\n", std::nullopt, failed},
        {"plexo.major.version=2\n", std::nullopt, failed},
        {"plexo.major.version=0\n", std::nullopt, none},  // an older major version needs no minor one
        {"plexo.major.version=1\n", std::nullopt, failed},
        {"plexo.major.version=0\nplexo.minor.version=x\n", std::nullopt, none},
    };
    for (const Case& c : cases) {
        writeText(dir.file("version"), c.file);
        testing::internal::CaptureStdout();
        // A file URL takes the place of the server, so the check runs without a network.
        EXPECT_EQ(CurrentVersion::getNewVersion(URL::fromFile(File(dir.file("version"))).toString()), c.result)
            << c.file;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.file;
    }
    testing::internal::CaptureStdout();
    // A file that can't be opened ends like one that can't be parsed: an empty result and the
    // failure text, with no exception reaching the caller.
    EXPECT_EQ(CurrentVersion::getNewVersion(URL::fromFile(File(dir.file("absent"))).toString()), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), failed);
}

TEST(CurrentVersionCheck, MainPrintsTheOutcome) {
    TempDir dir;
    ASSERT_EQ(readManifestOf(dir, "Major-Version: 1\nMinor-version: 4\n"), "");
    // The test program has no manifest and no web access: both steps fail,
    // and the version read before stays.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CurrentVersion::main({});
    const std::string err = testing::internal::GetCapturedStderr();
    // An absent new version is printed as "null". The 1 and 4 come from the manifest loaded at the
    // top of the test.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), messages("CHECKING") + "....." + messages("NO_CHECK_VERSION") +
                                                           "\nnewversion = null\nmajorversion = 1\nminorversion = 4\n");
    EXPECT_NE(err.find("NullPointerException"), std::string::npos) << err;
}

TEST(CurrentVersionCheck, AnnouncesOnStandardOutput) {
    TempDir dir;
    readManifestOf(dir, "Major-Version: 1\nMinor-version: 4\n");  // settings looked for in dir, not beside the test
    testing::internal::CaptureStderr();
    CurrentVersion cv;  // reads the (missing) manifest of the test program
    // Ends the capture and drops the text, as the constructor's complaint about the manifest is
    // not what is tested here.
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStdout();
    cv.showNewVersion("1.5");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "New version found: v1.5\n");
}

TEST(ResourceStrings, HoldsTheVersionCheckTexts) {
    for (const char* key :
         {"CHECKING", "NO_NEW_VERSION", "NO_CHECK_VERSION", "NEW_VERSION", "VISIT_SITE_FOR_DETAILS", "PLEXO_NEW_VERSION"}) {
        EXPECT_FALSE(ResourceStrings::get(key).empty()) << key;
    }
    // Keys are case-sensitive, and an unknown one throws instead of giving an empty text.
    EXPECT_THROW(ResourceStrings::get("checking"), MissingResourceException);
}
