/*
 * Manifests are parsed from strings in memory and looked up next to an archive on disk, covering
 * both the line format and the three outcomes of the lookup.
 */
#include "platform/FileStreams.h"
#include "platform/Manifest.h"
#include "platform/Throwable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

Manifest parse(const std::string& text) {
    ByteArrayInputStream in(std::vector<uint8_t>(text.begin(), text.end()));
    return Manifest::read(in);
}

}  // namespace

TEST(Manifest, ReadsTheMainSection) {
    // Names match in any case. A line that starts with a space continues the one before: that
    // space is dropped and the second one kept, which gives "a long tail". The blank line ends the
    // main section.
    const Manifest m = parse(
        "Manifest-Version: 1.0\r\nMajor-Version: 2\r\nCreated-By: a long\r\n  tail\r\n\r\nName: x\r\nMinor-version: 9\r\n");
    EXPECT_EQ(m.getMainAttribute("manifest-version"), "1.0");
    EXPECT_EQ(m.getMainAttribute("MAJOR-VERSION"), "2");
    EXPECT_EQ(m.getMainAttribute("Created-By"), "a long tail");
    EXPECT_EQ(m.getMainAttribute("Minor-version"), std::nullopt);  // past the main section
    EXPECT_EQ(parse("Key: last line without end").getMainAttribute("Key"), "last line without end");
}

TEST(Manifest, RefusesLinesThatAreNotAttributes) {
    for (const std::string text : {"no colon\n", ": empty name\n", "Bad name: x\n", " continuation first\n"}) {
        EXPECT_THROW(parse(text), IOException) << text;
    }
}

TEST(Manifest, LivesBesideTheArchive) {
    TempDir dir;
    EXPECT_THROW(Manifest::ofArchive(File(dir.file("prog"))), FileNotFoundException);
    std::ofstream(dir.file("prog")) << "binary";
    // An archive without a manifest is no error and gives an empty optional, while a missing
    // archive throws.
    EXPECT_EQ(Manifest::ofArchive(File(dir.file("prog"))), std::nullopt);
    // The suffix is added to the full archive name. The temporary stream closes at the end of the
    // statement, so the text is on disk before the lookup.
    std::ofstream(dir.file("prog.manifest")) << "Major-Version: 4\n";
    EXPECT_EQ(Manifest::ofArchive(File(dir.file("prog")))->getMainAttribute("Major-Version"), "4");
}
