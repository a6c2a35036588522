/*
 * Holds one job's claim on an input and an output while a second job tries to claim the same files
 * under other names. claim() gives back an object even when there is a conflict; the refusal comes
 * as an IOException from its check(). The refusal helper turns that into a message to compare, and
 * releasing the first claim must free its files.
 */
#include "jobs/JobFiles.h"

#include "platform/Throwable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace zarnv2;
using namespace zarnv2::test;

namespace {

// The refusal's message, or none when the claim holds.
std::optional<std::string> refusal(const JobFiles::Claim& c) {
    // Only an IOException counts as a refusal; another exception escapes and fails the test.
    try {
        c.check();
        return std::nullopt;
    } catch (const IOException& e) {
        return e.getMessage();
    }
}

}  // namespace

// One file under any of its names: relative paths, symbolic and hard links.
TEST(JobFiles, NoJobWritesWhatAnotherReadsOrWrites) {
    TempDir dir;
    const std::string in = dir.file("a.wav"), out = dir.file("a.zarnv2");
    writeBytes(in, {1, 2, 3});
    // The output has to exist before a hard link to it can be made.
    writeBytes(out, {});
    std::filesystem::create_symlink(out, dir.file("link.zarnv2"));
    std::filesystem::create_hard_link(out, dir.file("hard.zarnv2"));
    std::filesystem::create_directory(dir.file("sub"));
    // Leads from sub back to its parent, so sub/up/a.zarnv2 is the claimed output again.
    std::filesystem::create_directory_symlink(dir.path(), dir.file("sub/up"));
    const std::string relativeOut =
        std::filesystem::relative(dir.file("sub/../a.zarnv2"), std::filesystem::current_path()).string();

    JobFiles::Claim running = JobFiles::claim(File(in), File(out));
    ASSERT_EQ(refusal(running), std::nullopt);
    struct Case {
        std::string in, out;
        std::optional<std::string> refused;
    };
    // Each message names the path as the second job gave it, not the first job's name for it.
    const Case cases[] = {
        {dir.file("b.wav"), out, out + " is being written by another job"},
        {dir.file("b.wav"), dir.file("link.zarnv2"), dir.file("link.zarnv2") + " is being written by another job"},
        {dir.file("b.wav"), dir.file("hard.zarnv2"), dir.file("hard.zarnv2") + " is being written by another job"},
        {dir.file("b.wav"), relativeOut, relativeOut + " is being written by another job"},
        {dir.file("b.wav"), dir.file("sub/up/a.zarnv2"),
         dir.file("sub/up/a.zarnv2") + " is being written by another job"},
        {dir.file("b.wav"), in, in + " is being read by another job"},
        {out, dir.file("a.decoded.wav"), out + " is being written by another job"},
        {dir.file("c.wav"), dir.file("c.wav"), dir.file("c.wav") + " is both the input and the output"},
        {in, dir.file("other.zarnv2"), std::nullopt},  // two jobs may read one file
    };
    for (const Case& c : cases) {
        const JobFiles::Claim second = JobFiles::claim(File(c.in), File(c.out));
        EXPECT_EQ(refusal(second), c.refused) << c.in << " -> " << c.out;
    }
    running.release();
    // The same pair as the first case, which was refused while the first claim was held.
    EXPECT_EQ(refusal(JobFiles::claim(File(dir.file("b.wav")), File(out))), std::nullopt);  // free again
}
