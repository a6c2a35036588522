#include "platform/SaveFile.h"
#include "platform/Throwable.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace zarnv2;
using namespace zarnv2::test;
namespace fs = std::filesystem;

namespace {

std::string readText(const std::string& path) {
    const std::vector<uint8_t> b = readBytes(path);
    return {b.begin(), b.end()};
}

void writeText(const std::string& path, const std::string& text) { writeBytes(path, {text.begin(), text.end()}); }

struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// The names in a folder, to see that no temporary is left.
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A save's failure as "Type: message", or "saved in place" / "replaced".
std::string save(const std::string& path, const std::string& text) {
    try {
        return saveFile(path, text) == SaveMode::InPlace ? "saved in place" : "replaced";
    } catch (const Throwable& t) {
        return std::string(t.typeName()) + ": " + t.getMessage().value_or("");
    }
}

// A folder the ordinary user of inChild owns, so that the bits set in it count.
struct OrdinaryFolder {
    OrdinaryFolder() { giveToOrdinaryUser(dir.path()); }
    TempDir dir;
};

// What a test running as an ordinary user in `dir` sees of its save.
std::string saveAsOrdinaryUser(const std::string& dir, const std::function<void()>& prepare, const std::string& text) {
    return inChild(
        [&] {
            fs::current_path(dir);
            prepare();
            return save("ZarnV2.ini", text);
        },
        true);
}

// Save number n of writer w: a first line naming it, a body, a last line
// naming it again; a file is one whole save exactly when it equals one.
std::string saveText(int w, int n, size_t bodySize) {
    std::string text = "writer " + std::to_string(w) + " save " + std::to_string(n) + "\n";
    text.append(bodySize, static_cast<char>('a' + (n + w) % 26));
    return text + "\nend " + std::to_string(w) + " " + std::to_string(n) + "\n";
}

bool isWholeSave(const std::string& text, size_t bodySize) {
    int w = -1, n = -1;
    if (std::sscanf(text.c_str(), "writer %d save %d", &w, &n) != 2) return false;
    return text == saveText(w, n, bodySize);
}

}  // namespace

TEST(SaveFile, ReplacesTheFileKeepingItsPermissionBits) {
    TempDir dir;
    const std::string ini = dir.file("ZarnV2.ini");
    EXPECT_EQ(save(ini, "first\n"), "replaced");  // a new file
    EXPECT_EQ(readText(ini), "first\n");
    const mode_t umask = ::umask(0);
    ::umask(umask);
    EXPECT_EQ(statOf(ini).st_mode & 0777, 0666 & ~umask);

    for (const mode_t mode : {0600, 0640, 0604}) {
        ::chmod(ini.c_str(), mode);
        const ino_t before = statOf(ini).st_ino;
        EXPECT_EQ(save(ini, "mode " + std::to_string(mode) + "\n"), "replaced");
        EXPECT_EQ(readText(ini), "mode " + std::to_string(mode) + "\n");
        EXPECT_EQ(statOf(ini).st_mode & 07777, mode);
        EXPECT_NE(statOf(ini).st_ino, before);  // a new file took its place
    }
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"ZarnV2.ini"});
}

TEST(SaveFile, KeepsTheOwnerWhereAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempDir dir;
    const std::string ini = dir.file("ZarnV2.ini");
    writeText(ini, "old\n");
    ASSERT_EQ(::chown(ini.c_str(), ordinaryUid(), ordinaryGid()), 0);
    EXPECT_EQ(save(ini, "new\n"), "replaced");
    EXPECT_EQ(statOf(ini).st_uid, ordinaryUid());
    EXPECT_EQ(statOf(ini).st_gid, ordinaryGid());
}

TEST(SaveFile, ReadOnlyFileFailsWithItsNameAndStaysUntouched) {
    OrdinaryFolder f;
    const std::string outcome = saveAsOrdinaryUser(
        f.dir.path(),
        [] {
            writeText("ZarnV2.ini", "old\n");
            ::chmod("ZarnV2.ini", 0444);
        },
        "new\n");
    EXPECT_EQ(outcome, "FileNotFoundException: ZarnV2.ini (Permission denied)");
    EXPECT_EQ(readText(f.dir.file("ZarnV2.ini")), "old\n");
    EXPECT_EQ(statOf(f.dir.file("ZarnV2.ini")).st_mode & 0777, 0444u);
    EXPECT_EQ(namesIn(f.dir.path()), std::vector<std::string>{"ZarnV2.ini"});
}

TEST(SaveFile, ReadOnlyFolderWritesAWritableFileInPlace) {
    OrdinaryFolder f;
    const std::string ini = f.dir.file("ZarnV2.ini");
    const auto lockFolder = [] {
        writeText("ZarnV2.ini", "an old text longer than the new ones\n");
        ::chmod(".", 0555);
    };
    EXPECT_EQ(saveAsOrdinaryUser(f.dir.path(), lockFolder, "short\n"), "saved in place");
    EXPECT_EQ(readText(ini), "short\n");  // cut to the new length
    EXPECT_EQ(saveAsOrdinaryUser(f.dir.path(), [] {}, std::string(5000, 'x')), "saved in place");
    EXPECT_EQ(readText(ini), std::string(5000, 'x'));
    EXPECT_EQ(namesIn(f.dir.path()), std::vector<std::string>{"ZarnV2.ini"});

    // Without a file, the folder refuses the new one, under the file's own name.
    ::chmod(f.dir.path().c_str(), 0755);
    fs::remove(ini);
    EXPECT_EQ(saveAsOrdinaryUser(f.dir.path(), [] { ::chmod(".", 0555); }, "x"),
              "FileNotFoundException: ZarnV2.ini (Permission denied)");
    EXPECT_TRUE(namesIn(f.dir.path()).empty());
    ::chmod(f.dir.path().c_str(), 0755);
}

TEST(SaveFile, SymbolicLinksStayAndTheirTargetIsSaved) {
    TempDir dir;
    fs::create_directories(dir.file("real"));
    writeText(dir.file("real/settings.ini"), "old\n");
    ::chmod(dir.file("real/settings.ini").c_str(), 0600);
    fs::create_symlink("settings.ini", dir.file("real/alias.ini"));  // a chain of two relative links
    fs::create_symlink("real/alias.ini", dir.file("ZarnV2.ini"));
    fs::create_symlink(dir.file("real/later.ini"), dir.file("dangling.ini"));  // absolute, to no file yet

    fs::create_symlink("/dev/null", dir.file("discard.ini"));  // a user who wants nothing kept

    EXPECT_EQ(save(dir.file("ZarnV2.ini"), "new\n"), "replaced");
    EXPECT_EQ(save(dir.file("dangling.ini"), "created\n"), "replaced");
    EXPECT_EQ(save(dir.file("discard.ini"), "gone\n"), "saved in place");
    EXPECT_EQ(fs::read_symlink(dir.file("discard.ini")), "/dev/null");

    EXPECT_EQ(fs::read_symlink(dir.file("ZarnV2.ini")), "real/alias.ini");
    EXPECT_EQ(fs::read_symlink(dir.file("real/alias.ini")), "settings.ini");
    EXPECT_EQ(readText(dir.file("real/settings.ini")), "new\n");
    EXPECT_EQ(statOf(dir.file("real/settings.ini")).st_mode & 07777, 0600u);
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.ini")));
    EXPECT_EQ(readText(dir.file("real/later.ini")), "created\n");
    EXPECT_EQ(namesIn(dir.file("real")), (std::vector<std::string>{"alias.ini", "later.ini", "settings.ini"}));
}

TEST(SaveFile, HardLinksStay) {
    TempDir dir;
    const std::string ini = dir.file("ZarnV2.ini");
    writeText(ini, "old text\n");
    fs::create_hard_link(ini, dir.file("backup.ini"));
    EXPECT_EQ(save(ini, "new\n"), "saved in place");
    EXPECT_EQ(readText(dir.file("backup.ini")), "new\n");
    EXPECT_EQ(statOf(ini).st_ino, statOf(dir.file("backup.ini")).st_ino);
    EXPECT_EQ(statOf(ini).st_nlink, 2u);
}

TEST(SaveFile, FailedSavesLeaveTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string ini = dir.file("ZarnV2.ini");
    writeText(ini, "old\n");
    // A disk that takes no more than 100 bytes per file.
    const std::string outcome = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return save(ini, std::string(1000, 'x'));
    });
    EXPECT_EQ(outcome, "IOException: " + ini + " (File too large)");
    EXPECT_EQ(readText(ini), "old\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"ZarnV2.ini"});

    const std::string folder = dir.file("folder.ini");
    fs::create_directory(folder);
    EXPECT_EQ(save(folder, "x"), "FileNotFoundException: " + folder + " (Is a directory)");
    EXPECT_EQ(save(dir.file("missing/ZarnV2.ini"), "x"),
              "FileNotFoundException: " + dir.file("missing/ZarnV2.ini") + " (No such file or directory)");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"ZarnV2.ini", "folder.ini"}));
}

// Two programs saving into one folder at once: every save succeeds, and the
// file read at any moment is one whole save of either.
TEST(SaveFile, TwoProcessesSavingInOneFolder) {
    TempDir dir;
    const std::string ini = dir.file("ZarnV2.ini");
    constexpr size_t body = 20000;
    constexpr int saves = 300;
    writeText(ini, saveText(0, 0, body));
    std::vector<pid_t> writers;
    for (int w = 1; w <= 2; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failed = 0;
            for (int n = 0; n < saves; ++n) failed += save(ini, saveText(w, n, body)) == "replaced" ? 0 : 1;
            ::_exit(failed == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    int reads = 0, broken = 0;
    std::vector<int> statuses(writers.size(), -1);
    for (size_t ended = 0; ended < writers.size();) {
        for (size_t i = 0; i < writers.size(); ++i) {
            if (statuses[i] == -1 && ::waitpid(writers[i], &statuses[i], WNOHANG) == writers[i]) ++ended;
        }
        broken += isWholeSave(readText(ini), body) ? 0 : 1;
        ++reads;
    }
    for (const int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
    EXPECT_EQ(broken, 0) << "of " << reads << " reads";
    EXPECT_TRUE(isWholeSave(readText(ini), body));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"ZarnV2.ini"});
}

// A program killed at any moment of its saves leaves the file of a whole
// save: the last one before the kill, or the one under way.
TEST(SaveFile, KilledWhileSavingLeavesAWholeFile) {
    TempDir dir;
    const std::string ini = dir.file("ZarnV2.ini");
    constexpr size_t body = 200000;
    std::mt19937 random(12345);
    int broken = 0, midSave = 0;
    for (int kill = 0; kill < 200; ++kill) {
        writeText(ini, saveText(0, kill, body));
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Say when the saves begin, so a slow start (a loaded machine, a
            // sanitizer) does not eat the time before the kill.
            ::close(started[0]);
            const std::string first = saveText(1, 0, body);
            if (::write(started[1], "s", 1) != 1) ::_exit(1);
            saveFile(ini, first);
            for (int n = 1;; ++n) saveFile(ini, saveText(1, n, body));
        }
        ::close(started[1]);
        char c;
        ASSERT_EQ(::read(started[0], &c, 1), 1);
        ::close(started[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        broken += isWholeSave(readText(ini), body) ? 0 : 1;
        // A kill between creating and renaming a temporary leaves it: only such ones.
        for (const std::string& name : namesIn(dir.path())) {
            if (name == "ZarnV2.ini") continue;
            EXPECT_EQ(name.rfind("ZarnV2.ini.new-" + std::to_string(pid) + "-", 0), 0u) << name;
            fs::remove(dir.file(name));
            ++midSave;
        }
    }
    EXPECT_EQ(broken, 0);
    EXPECT_GT(midSave, 20) << "too few kills landed inside a save to show anything";
}
